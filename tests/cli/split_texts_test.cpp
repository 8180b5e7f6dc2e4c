// trimmox-cli split run whole on the texts that tell it where the pieces start: values that can
// only be mistakes are bad usage in one line, plans the stream cannot hold are refused in the
// user's own words before anything is written, and CUE sheets come in every encoding and line
// end that sheets are written in.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Read(const std::string& path) {
  const Bytes bytes = fixture::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

struct Outcome {
  int status;
  std::string out, err;
};

class SplitTextsTest : public testing::Test {
 protected:
  TempDir dir, runtime, logs;

  void SetUp() override {
    fixture::WriteBytes(dir.File("song.mp3"), fixture::Frames(fixture::kCbr128, 500));  // 13.061 s
  }

  void WriteText(const std::string& name, const std::string& text) {
    fixture::WriteBytes(dir.File(name), Bytes(text.begin(), text.end()));
  }

  // The program run in the test's folder, its output kept apart from the pieces.
  Outcome Split(const std::vector<std::string>& args) {
    std::string command = "cd " + Quoted(dir.path()) + " && XDG_RUNTIME_DIR=" + Quoted(runtime.path()) +
                          " " + Quoted(TRIMMOX_CLI) + " split song.mp3";
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(logs.File("out")) + " 2>" + Quoted(logs.File("err"));
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(logs.File("out")), Read(logs.File("err"))};
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SplitTextsTest, EveryFaultIsOneLineThatNamesIt) {
  WriteText("late.cue",
            "FILE \"song.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
            "  INDEX 01 05:00:00\n");
  std::string tooMany;  // one start more than the frames
  for (int i = 0; i <= 500; ++i) {
    if (i > 0) tooMany += ',';
    tooMany += std::to_string(i);
  }
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } rows[] = {
      // Bad usage, before the file is read.
      {{"--at", "100,"}, 2, "--at: the list '100,' has an empty item"},
      {{"--at", "1,,2", "--time"}, 2, "--at: the list '1,,2' has an empty item"},
      {{"--at", ""}, 2, "--at: an empty list"},
      {{"--every", ""}, 2, "--every: an empty time"},
      {{"--cue", ""}, 2, "empty path for --cue"},
      {{"--parts", "0"}, 2, "--parts 0: a split makes 1 piece at least"},
      {{"--parts", "3", "--name", ""}, 2, "--name: an empty name"},
      // Points that the stream cannot hold, as the user wrote them.
      {{"--every", "1,2"}, 1, "--every: one time, not a list: '1,2'"},
      {{"--every", "0.000001"}, 1,
       "--every 0.000001: a piece shorter than a frame (0:00.026) would hold no frame"},
      {{"--every", "0"}, 1, "--every 0: a piece shorter than a frame (0:00.026) would hold no frame"},
      {{"--at", "363102010:46:54", "--time"}, 1,
       "start 1 (363102010:46:54) lies past the end, 0:13.061"},
      {{"--at", "5,5000000:00:00.5", "--time"}, 1,
       "start 2 (5000000:00:00.5) lies past the end, 0:13.061"},
      {{"--at", tooMany}, 1, "--at: 501 starts for a stream of 500 frames: every piece needs a frame of its own"},
      {{"--at", tooMany, "--time"}, 1,
       "--at: 501 starts for a stream of 500 frames: every piece needs a frame of its own"},
      {{"--cue", "late.cue"}, 1,
       "late.cue: line 5: track 02 (INDEX 01 05:00:00) lies past the end, 0:13.061"},
  };
  for (const auto& row : rows) {
    std::string line;
    for (const std::string& arg : row.args) line += " " + arg.substr(0, 40);
    SCOPED_TRACE(line);
    const Outcome o = Split(row.args);
    EXPECT_EQ(o.status, row.status);
    EXPECT_EQ(o.err, "trimmox-cli: " + row.error + "\n");
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"late.cue", "song.mp3"}));
}

// The same sheet as an old Mac program, a Windows one in UTF-16 and a hand in a hurry write it:
// the same pieces, named by all the words of their titles.
TEST_F(SplitTextsTest, ACueSheetInAnyEncodingAndLineEndGivesTheSamePieces) {
  const std::u16string sheet =
      u"PERFORMER The Band\r\nTITLE Album Of Songs\r\nFILE \"song.mp3\" MP3\r\n"
      u"  TRACK 01 AUDIO\r\n    TITLE First Song\r\n    INDEX 01 00:00:00\r\n"
      u"  TRACK 02 AUDIO\r\n    TITLE \"Caf\u00e9 \U0001D11E\"\r\n    PERFORMER Guest Star\r\n"
      u"    INDEX 01 00:05:00\r\n";
  const auto utf16 = [&](bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : sheet) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  // The same text in UTF-8 with CR alone at the ends of its lines.
  std::string crOnly =
      "PERFORMER The Band\rTITLE Album Of Songs\rFILE \"song.mp3\" MP3\r"
      "  TRACK 01 AUDIO\r    TITLE First Song\r    INDEX 01 00:00:00\r"
      "  TRACK 02 AUDIO\r    TITLE \"Caf\xC3\xA9 \xF0\x9D\x84\x9E\"\r    PERFORMER Guest Star\r"
      "    INDEX 01 00:05:00\r";
  const struct {
    const char* name;
    std::string text;
  } sheets[] = {{"cr.cue", crOnly}, {"le.cue", utf16(false)}, {"be.cue", utf16(true)}};
  for (const auto& row : sheets) {
    SCOPED_TRACE(row.name);
    WriteText(row.name, row.text);
    const Outcome o = Split({"--cue", row.name, "--dry-run", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<nlohmann::json> pieces;
    for (size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1) {
      pieces.push_back(nlohmann::json::parse(o.out.substr(at, end - at)));
    }
    ASSERT_EQ(pieces.size(), 2u) << o.out;
    EXPECT_EQ(pieces[0]["path"], "01 The Band - First Song.mp3");
    EXPECT_EQ(pieces[1]["path"], "02 Guest Star - Caf\xC3\xA9 \xF0\x9D\x84\x9E.mp3");
    EXPECT_EQ(pieces[1]["firstFrame"], 191);  // 5 s of frames of 26.12 ms, nearest
  }
}

}  // namespace
