// trimmox-cli.exe end to end on Windows: command lines as a user types them, their exit status
// and what they print. (Ctrl-C is pressed in a terminal by scripts/test-windows: Wine hands the
// console keys only to a program in a terminal.)

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  DWORD status;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program with the arguments, its output into files of the folder, or its standard
// output into the handle given. A program that has not ended after a minute is ended and fails
// the test.
Outcome RunCli(const TempDir& dir, const std::string& arguments, HANDLE output = nullptr) {
  const std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output != nullptr ? output : Inheritable(outPath);
  startup.hStdError = Inheritable(errPath);
  std::string command = "\"" TRIMMOX_CLI "\" " + arguments;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  if (output == nullptr) CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) {
    ADD_FAILURE() << "cannot start " << command;
    return {~0u, "", ""};
  }
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << "never ended: " << command;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {status, output != nullptr ? "" : ReadAll(outPath), ReadAll(errPath)};
}

std::string Sample() { return TRIMMOX_SAMPLES_DIR "/cbr128_44k_js.mp3"; }

struct CommandRow {
  std::string arguments;
  DWORD status;
  std::string out;  // a text that standard output holds; "" asks nothing
  std::string err;  // the same for standard error
};

TEST(CliWindows, CommandLines) {
  TempDir dir;
  const std::string sample = Sample();
  const std::string missing = dir.File("missing.mp3");
  const std::string cut = dir.File("cut.mp3");
  const CommandRow rows[] = {
      {"--version", 0, "trimmox-cli 0.12", ""},
      {"info \"" + sample + "\"", 0, "Frames: 232", ""},
      {"frames \"" + sample + "\"", 0, "231 96547 418 fffb9244", ""},
      {"cut \"" + sample + "\" \"" + cut + "\" --begin 10 --end 20", 0, "",
       "frames 10-19 (0:00.261-0:00.522), 4180 bytes"},
      {"cut \"" + sample + "\" \"" + cut + "\" --begin 10 --end 20 --no-clobber", 1, "",
       "exists; --no-clobber leaves it as it is"},
      {"info \"" + missing + "\"", 1, "",
       "trimmox-cli: " + missing + ": Can't open file ("},  // the system's reason
      {"cut \"" + sample + "\" \"" + sample + "\" --end 5", 1, "", "(is the input file)"},
      {"cut \"" + sample + "\" \"" + cut + "\" --begin 5 --end 500", 1, "",
       "Invalid parameter for cutting"},
      {"bogus", 2, "", "trimmox-cli: unknown command 'bogus'; try 'trimmox-cli --help'"},
      {"cut \"" + sample + "\" \"" + cut + "\"", 2, "", "trimmox-cli: missing --end; try"},
      {"info -", 2, "", "trimmox-cli: standard input ('-') cannot be scanned"},
      {"info \"\"", 2, "", "trimmox-cli: empty path for FILE"},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.arguments);
    const Outcome outcome = RunCli(dir, row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_NE(outcome.out.find(row.out), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(row.err), std::string::npos) << outcome.err;
  }
}

TEST(CliWindows, InfoAsJson) {
  TempDir dir;
  const Outcome outcome = RunCli(dir, "info --json \"" + Sample() + "\"");
  ASSERT_EQ(outcome.status, 0u) << outcome.err;
  const nlohmann::json info = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(info["result"], "Done");
  EXPECT_EQ(info["frameCount"], 232);
  EXPECT_EQ(info["sampleRate"], 44100);
  EXPECT_EQ(info["durationMs"], 6060);
  EXPECT_EQ(info["channelModeName"], "Joint Stereo");
}

// A cut holds the frames of its range byte for byte.
TEST(CliWindows, ACutIsTheRangesBytes) {
  TempDir dir;
  using fixture::Bytes;
  const Bytes frames = fixture::Frames(0xFFFB9064, 30);  // 417 bytes each
  const std::string input = dir.File("in.mp3"), output = dir.File("out.mp3");
  fixture::WriteBytes(input, frames);
  const Outcome outcome =
      RunCli(dir, "cut \"" + input + "\" \"" + output + "\" --begin 3 --end 7");
  ASSERT_EQ(outcome.status, 0u) << outcome.err;
  EXPECT_EQ(fixture::ReadBytes(output), Bytes(frames.begin() + 3 * 417, frames.begin() + 7 * 417));
}

// "-" as OUT: the same bytes on standard output, the summary on stderr.
TEST(CliWindows, ACutToStandardOutputIsTheRangesBytes) {
  TempDir dir;
  using fixture::Bytes;
  const Bytes frames = fixture::Frames(0xFFFB9064, 30);
  const std::string input = dir.File("in.mp3");
  fixture::WriteBytes(input, frames);
  const Outcome outcome = RunCli(dir, "cut \"" + input + "\" - --begin 3 --end 7");
  ASSERT_EQ(outcome.status, 0u) << outcome.err;
  EXPECT_EQ(outcome.out, std::string(frames.begin() + 3 * 417, frames.begin() + 7 * 417));
  EXPECT_EQ(outcome.err.find("frames 3-6 (0:00.078-0:00.183), 1668 bytes"), 0u) << outcome.err;
}

// A reader of the cut that goes away ends it quietly with 1, as on Linux.
TEST(CliWindows, AReaderThatGoesAwayEndsTheCutQuietly) {
  TempDir dir;
  const std::string input = dir.File("in.mp3");
  fixture::WriteBytes(input, fixture::Frames(0xFFFB9064, 20000));  // more than a pipe holds
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  // The reader takes the first frame's header, then goes, while the program writes on.
  std::thread readFirst([&] {
    char header[4] = {};
    DWORD got = 0;
    ReadFile(reader, header, sizeof header, &got, nullptr);
    EXPECT_EQ(std::string(header, got), "\xFF\xFB\x90\x64");
    CloseHandle(reader);
  });
  const Outcome outcome = RunCli(dir, "cut \"" + input + "\" - --end 20000", writer);
  CloseHandle(writer);
  readFirst.join();
  EXPECT_EQ(outcome.status, 1u);
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
