// trimmox-cli.exe end to end on Windows: command lines as a user types them, their exit status
// and what they print. (Ctrl-C is pressed in a terminal by scripts/test-windows: Wine hands the
// console keys only to a program in a terminal.)

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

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

// Runs the program with the arguments, its output into files of the folder. A program that has
// not ended after a minute is ended and fails the test.
Outcome RunCli(const TempDir& dir, const std::string& arguments) {
  const std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(outPath);
  startup.hStdError = Inheritable(errPath);
  std::string command = "\"" TRIMMOX_CLI "\" " + arguments;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(startup.hStdOutput);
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
  return {status, ReadAll(outPath), ReadAll(errPath)};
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
      {"bogus", 2, "", ""},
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

}  // namespace
