// trimmox-cli.exe end to end on Windows: command lines as a user types them, their exit status
// and what they print. (Ctrl-C is pressed in a terminal by scripts/test-windows: Wine hands the
// console keys only to a program in a terminal.)

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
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

// The test's own calls are in its code page, which cannot hold every name; the names in these
// tests are UTF-8.
std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                      static_cast<int>(utf8.size()), wide.data(),
                                                      static_cast<int>(wide.size()))));
  return wide;
}

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program with the arguments (UTF-8, as typed), its output into files of the folder, or
// its standard output into the handle given. A program that has not ended after a minute is ended
// and fails the test.
Outcome RunCli(const TempDir& dir, const std::string& arguments, HANDLE output = nullptr,
               const std::string& program = TRIMMOX_CLI) {
  const std::string outPath = dir.File("stdout"), errPath = dir.File("stderr");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output != nullptr ? output : Inheritable(outPath);
  startup.hStdError = Inheritable(errPath);
  const std::string command = "\"" + program + "\" " + arguments;
  std::wstring wideCommand = Wide(command);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, wideCommand.data(), nullptr, nullptr, TRUE, 0,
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

// Runs each row in dir: its status, and the texts it names within what the program printed.
template <size_t N>
void ExpectRows(const TempDir& dir, const CommandRow (&rows)[N]) {
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.arguments);
    const Outcome outcome = RunCli(dir, row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_NE(outcome.out.find(row.out), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(row.err), std::string::npos) << outcome.err;
  }
}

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
       "frames 10-19 (0:00.235-0:00.496), 4180 bytes"},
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
  ExpectRows(dir, rows);
}

// split's pieces as Windows names them: a name that would be a device is a file with a "_" in
// front, a name with trailing dots is reported as the file it became, names that differ only in
// letter case are one name and refuse the split before anything is written, and the folder is
// made or refused as on Linux.
TEST(CliWindows, SplitPiecesAreFilesOfTheirOwn) {
  TempDir dir;
  const std::string split = "split \"" + Sample() + "\" --parts 1 --json ";
  const std::string out = dir.File("out");
  // Two tracks whose titles differ in letter case alone, in ASCII and in Latin-1.
  const auto sheet = [&](const std::string& name, const std::string& first, const std::string& second) {
    std::ofstream(dir.File(name), std::ios::binary)
        << "TRACK 01 AUDIO\n  TITLE \"" << first << "\"\n  INDEX 01 00:00:00\n"
        << "TRACK 02 AUDIO\n  TITLE \"" << second << "\"\n  INDEX 01 00:03:00\n";
    return "split \"" + Sample() + "\" --cue \"" + dir.File(name) + "\" --name {title}.mp3 --overwrite --folder \"" +
           out + "\"";
  };
  const std::string sameCase = "; give --name a field that tells them apart";
  std::ofstream(dir.File("file"), std::ios::binary) << "a file";
  const CommandRow rows[] = {
      // The missing folder is made, and the pieces are files in it.
      // (The folder's backslashes are escaped in JSON: the names are looked for after it.)
      {split + "--name CON.mp3 --folder \"" + out + "\"", 0, "/_CON.mp3\",", ""},
      {split + "--name \"nul .txt\" --folder \"" + out + "\"", 0, "/_nul .txt\",", ""},
      {split + "--name \"com\u00b9\" --folder \"" + out + "\"", 0, "/_com\u00b9\",", ""},
      {split + "--name \"x. .\" --folder \"" + out + "\"", 0, "/x\",", ""},
      {sheet("ascii.cue", "Same", "same"), 1, "",
       "trimmox-cli: piece 2 (" + out + "/same.mp3): this system takes it for the name of piece 1, "
       "Same.mp3, as it tells no letter case apart" + sameCase},
      {sheet("latin.cue", "\u00c9t\u00e9", "\u00e9T\u00c9"), 1, "",
       "trimmox-cli: piece 2 (" + out + "/\u00e9T\u00c9.mp3): this system takes it for the name of "
       "piece 1, \u00c9t\u00e9.mp3, as it tells no letter case apart" + sameCase},
      {split + "--folder \"\"", 2, "", "trimmox-cli: empty path for --folder"},
      {split + "--folder \"" + dir.File("file") + "\"", 1, "",
       "trimmox-cli: " + dir.File("file") + ": not a folder"},
      {split + "--folder \"" + dir.File("new") + "\" --dry-run", 0, "",
       "trimmox-cli: " + dir.File("new") + ": no such folder yet; the split makes it"},
      {"split \"" + Sample() + "\" --cue NUL", 1, "", "trimmox-cli: NUL: cannot be read (not a regular file)"},
      {"split \"" + Sample() + "\" --cue CON", 1, "", "trimmox-cli: CON: cannot be read"},
      // An OUT that the user gives keeps its meaning: NUL is the null device.
      {"cut \"" + Sample() + "\" NUL --end 5", 0, "", "frames 0-4"},
  };
  ExpectRows(dir, rows);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(out))) {
    EXPECT_TRUE(entry.is_regular_file());
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"_CON.mp3", "_com\u00b9", "_nul .txt", "x"}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new")));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(out + "/Same.mp3")));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(out + "/\u00c9t\u00e9.mp3")));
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
  const Bytes frames = fixture::Frames(fixture::kCbr128, 30);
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
  const Bytes frames = fixture::Frames(fixture::kCbr128, 30);
  const std::string input = dir.File("in.mp3");
  fixture::WriteBytes(input, frames);
  const Outcome outcome = RunCli(dir, "cut \"" + input + "\" - --begin 3 --end 7");
  ASSERT_EQ(outcome.status, 0u) << outcome.err;
  EXPECT_EQ(outcome.out, std::string(frames.begin() + 3 * 417, frames.begin() + 7 * 417));
  EXPECT_EQ(outcome.err.find("frames 3-6 (0:00.078-0:00.183), 1668 bytes"), 0u) << outcome.err;
}

// A reader that goes away ends the cut or the listing quietly with 1, as on Linux
// (frames song.mp3 | more).
TEST(CliWindows, AReaderThatGoesAwayEndsTheOutputQuietly) {
  TempDir dir;
  const std::string input = dir.File("in.mp3");
  // More than a pipe holds, as frames and as lines.
  fixture::WriteBytes(input, fixture::Frames(fixture::kCbr128, 20000));
  const struct {
    std::string arguments;
    std::string first;  // what the reader takes before it goes, while the program writes on
  } rows[] = {
      {"cut \"" + input + "\" - --end 20000", "\xFF\xFB\x90\x64"},  // the first frame's header
      {"frames \"" + input + "\"", "0 0 "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    ASSERT_TRUE(CreatePipe(&reader, &writer, &inherit, 0));
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    std::thread readFirst([&] {
      std::string first(row.first.size(), '\0');
      DWORD got = 0;
      ReadFile(reader, first.data(), static_cast<DWORD>(first.size()), &got, nullptr);
      EXPECT_EQ(first.substr(0, got), row.first);
      CloseHandle(reader);
    });
    const Outcome outcome = RunCli(dir, row.arguments, writer);
    CloseHandle(writer);
    readFirst.join();
    EXPECT_EQ(outcome.status, 1u);
    EXPECT_EQ(outcome.err, "");
  }
}

// Wildcards are the program's to expand, as cmd.exe leaves them.
TEST(CliWindows, WildcardsNameEveryFileTheyMatch) {
  TempDir dir;
  for (const char* name : {"one.mp3", "two.mp3"}) {
    fixture::WriteBytes(dir.File(name), fixture::Frames(fixture::kCbr128, 3 + name[0] % 2));
  }
  const Outcome outcome = RunCli(dir, "info --json \"" + dir.path() + "\\*.mp3\"");
  ASSERT_EQ(outcome.status, 0u) << outcome.err;
  std::istringstream lines(outcome.out);
  std::string line;
  std::vector<std::string> paths;
  while (std::getline(lines, line)) paths.push_back(nlohmann::json::parse(line)["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{dir.path() + "\\one.mp3", dir.path() + "\\two.mp3"}));
}

// The reason of a failed open is that of the program's opens, which share a file with no one: a
// file that another program has open, whatever for, is refused.
TEST(CliWindows, AFileThatAnotherProgramHasOpenIsSaidToBe) {
  TempDir dir;
  const std::string input = dir.File("in.mp3"), output = dir.File("out.mp3");
  fixture::WriteBytes(input, fixture::Frames(fixture::kCbr128, 10));
  fixture::WriteBytes(output, {});
  struct Row {
    const char* what;
    std::string held;
    DWORD access, share;
    std::string arguments;
    std::string err;
  };
  const std::string cut = "cut \"" + input + "\" \"" + output + "\" --end 5";
  const Row rows[] = {
      {"the input, read by a player", input, GENERIC_READ, FILE_SHARE_READ,
       "info \"" + input + "\"", "trimmox-cli: " + input + ": Can't open file (another program has it open)"},
      {"the input, written", input, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, "info \"" + input + "\"",
       "trimmox-cli: " + input + ": Can't open file (another program has it open)"},
      {"the input of a cut", input, GENERIC_READ, FILE_SHARE_READ, cut,
       "trimmox-cli: " + input + ": Can't open file (another program has it open)"},
      {"the output of a cut", output, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, cut,
       // The cut is written beside it, and the rename onto its name is refused.
       "trimmox-cli: " + output + ": Can't write file (another program has it open)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const HANDLE held = CreateFileA(row.held.c_str(), row.access, row.share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome outcome = RunCli(dir, row.arguments);
    CloseHandle(held);
    EXPECT_EQ(outcome.status, 1u);
    EXPECT_EQ(outcome.err.find(row.err), 0u) << outcome.err;
  }
}

// A name that the program's code page cannot hold must never reach it as a look-alike, the name of
// another file: the program asks for UTF-8 in its manifest; where the system does not grant it,
// the name is refused.
class CliNamesOutsideACodePage : public testing::Test {
 protected:
  void SetUp() override {
    fixture::WriteBytes(input, fixture::Frames(fixture::kCbr128, 10));
    std::ofstream(Utf8Path(dir.File(kLookAlike)), std::ios::binary) << "another file";
  }

  // What is left of the file that the system would make of the name.
  std::string LookAlike() const {
    std::ifstream in(Utf8Path(dir.File(kLookAlike)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The program on a system that ignores the manifest's code page (before Windows 10 1903): a
  // copy whose manifest gives the element another name, which no system knows.
  std::string WithoutItsCodePage() const {
    std::ifstream in(TRIMMOX_CLI, std::ios::binary);
    std::string program(std::istreambuf_iterator<char>(in), {});
    const std::string element = "activeCodePage", unknown = "activeCodeXage";
    size_t renamed = 0;
    for (size_t at; (at = program.find(element)) != std::string::npos; ++renamed) {
      program.replace(at, element.size(), unknown);
    }
    EXPECT_EQ(renamed, 2u) << "the manifest's element, opened and closed";
    const std::string copy = dir.File("trimmox-cli-legacy.exe");
    std::ofstream(copy, std::ios::binary) << program;
    return copy;
  }

  static constexpr const char* kLookAlike = "Lódz.mp3";  // "Łódź.mp3" in code page 1252
  TempDir dir;
  const std::string input = dir.File("in.mp3");
};

TEST_F(CliNamesOutsideACodePage, AreTheNamesTypedWhereTheManifestIsHonoured) {
  const Outcome cut = RunCli(dir, "cut \"" + input + "\" \"" + dir.File("Łódź.mp3") + "\" --end 4");
  ASSERT_EQ(cut.status, 0u) << cut.err;
  EXPECT_EQ(fixture::ReadBytes(input).size(), 10u * 417);
  EXPECT_EQ(std::filesystem::file_size(Utf8Path(dir.File("Łódź.mp3"))), 4u * 417);
  EXPECT_EQ(LookAlike(), "another file");

  std::filesystem::copy_file(Utf8Path(input), Utf8Path(dir.File("тест.mp3")));
  const Outcome info = RunCli(dir, "info --json \"" + dir.File("тест.mp3") + "\"");
  ASSERT_EQ(info.status, 0u) << info.err;
  EXPECT_EQ(nlohmann::json::parse(info.out)["path"], dir.File("тест.mp3"));
}

TEST_F(CliNamesOutsideACodePage, AreRefusedWhereItIsNot) {
  const std::string program = WithoutItsCodePage();
  std::filesystem::copy_file(Utf8Path(input), Utf8Path(dir.File("тест.mp3")));
  const std::string refusal = ": the name has characters that this system's code page cannot hold\r\n";
  const CommandRow rows[] = {
      {"cut \"" + input + "\" \"" + dir.File("Łódź.mp3") + "\" --end 4", 2, "",
       "trimmox-cli: " + dir.File("Łódź.mp3") + refusal},
      {"info \"" + dir.File("тест.mp3") + "\"", 2, "", "trimmox-cli: " + dir.File("тест.mp3") + refusal},
      // A wildcard that matches such a name, which the runtime would pass on as "????.mp3".
      {"info \"" + dir.path() + "\\*.mp3\"", 2, "", "trimmox-cli: " + dir.path() + "\\тест.mp3" + refusal},
      // A name that the code page holds is read as it is.
      {"cut \"" + input + "\" \"" + dir.File("Café.mp3") + "\" --end 4", 0, "", "frames 0-3"},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.arguments);
    const Outcome outcome = RunCli(dir, row.arguments, nullptr, program);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err.find(row.err), 0u) << outcome.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(dir.File("Łódź.mp3"))));
  EXPECT_EQ(LookAlike(), "another file");
  EXPECT_EQ(std::filesystem::file_size(Utf8Path(dir.File("Café.mp3"))), 4u * 417);
}

// A read-only OUT is refused as an open for writing refuses it, with the system's text, and
// stays as it was.
TEST(CliWindows, AReadOnlyOutputIsRefused) {
  TempDir dir;
  const std::string input = dir.File("in.mp3"), output = dir.File("out.mp3");
  fixture::WriteBytes(input, fixture::Frames(fixture::kCbr128, 10));
  fixture::WriteBytes(output, {'o', 'l', 'd'});
  ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_READONLY));
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_ACCESS_DENIED, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  const Outcome outcome = RunCli(dir, "cut \"" + input + "\" \"" + output + "\" --end 5");
  EXPECT_EQ(outcome.status, 1u);
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find_first_of("\r\n")),
            "trimmox-cli: " + output + ": Can't open file (" + std::string(text, length) + ")");
  SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(fixture::ReadBytes(output), (fixture::Bytes{'o', 'l', 'd'}));
}

}  // namespace
