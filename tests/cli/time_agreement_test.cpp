// cut --time and split --at --time run whole on the same texts: both read a time alike and take
// the same frame for it, behind a header frame too, and a split's text line and its JSON give a
// piece the same start. Behind a LAME extension, a split and a cut with a fresh header count on
// the decoded timeline, which starts the decoder's 529 samples in; a plain cut on the frames'.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

constexpr uint32_t kCbr128 = 0xFFFB9064;  // 26.12 ms a frame

struct Outcome {
  int status;
  std::string out, err;
};

class TimeAgreementTest : public testing::Test {
 protected:
  TempDir dir, runtime, logs;

  void SetUp() override {
    fixture::WriteBytes(dir.File("plain.mp3"), fixture::Frames(kCbr128, 500));  // 13.061 s
    fixture::WriteBytes(dir.File("header.mp3"),
                        fixture::XingFrame(kCbr128, 36, "Info", 3, 500, 500 * 417) +
                            fixture::Frames(kCbr128, 500));
  }

  Outcome Run(const std::string& args) {
    const std::string command = "cd '" + dir.path() + "' && XDG_RUNTIME_DIR='" + runtime.path() +
                                "' '" + TRIMMOX_CLI + "' " + args + " >'" + logs.File("out") +
                                "' 2>'" + logs.File("err") + "'";
    const int status = std::system(command.c_str());
    const Bytes out = fixture::ReadBytes(logs.File("out")), err = fixture::ReadBytes(logs.File("err"));
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
  }

  // The first and last frame that the cut's summary names.
  std::pair<uint32_t, uint32_t> CutFrames(const std::string& file, const std::string& begin,
                                          const std::string& end, const char* form = "") {
    const Outcome o = Run("cut " + file + " out.mp3 --begin '" + begin + "' --end '" + end +
                          "' --time " + form);
    EXPECT_EQ(o.status, 0) << o.err;
    uint32_t first = 0, last = 0;
    EXPECT_EQ(std::sscanf(o.err.c_str(), "frames %u-%u", &first, &last), 2) << o.err;
    return {first, last};
  }

  // The first frame and the start of the split's second piece, at the time given.
  nlohmann::json SecondPiece(const std::string& file, const std::string& at) {
    const Outcome o = Run("split " + file + " --at '" + at + "' --time --dry-run --json");
    EXPECT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    return nlohmann::json::parse(line, nullptr, false);
  }
};

TEST_F(TimeAgreementTest, CutAndSplitTakeTheSameFrameForATime) {
  const struct {
    const char* text;
    uint32_t frame;   // of plain.mp3, and of header.mp3 cut plain one later
    uint32_t behind;  // of header.mp3 on the decoded timeline, 529 samples (0.46 frame) on
  } rows[] = {
      {"5", 191, 193},        // 191.41 frames; 191.87 + 1
      {"0:05", 191, 193},
      {"5.5", 211, 212},      // 210.55; 211.01 + 1
      {":07.25", 278, 279},   // 277.54; 278.00 + 1
      {"0:00:09.999", 383, 384},
      {"0.013", 0, 2},        // before the middle of frame 0 (13.06 ms); 0.96 + 1
      {"0.0131", 1, 2},
      {"13.05", 500, 501},    // nearer the end than the last frame's start
  };
  for (const auto& row : rows) {
    for (const auto& [file, offset] : {std::pair{"plain.mp3", 0u}, std::pair{"header.mp3", 1u}}) {
      SCOPED_TRACE(std::string(file) + " " + row.text);
      const uint32_t frame = row.frame + offset;
      if (frame > offset) {
        EXPECT_EQ(CutFrames(file, "0", row.text), std::pair(offset, frame - 1));
      }
      if (frame < 500 + offset) {
        EXPECT_EQ(CutFrames(file, row.text, "13.0").first, frame);
      }
      const uint32_t timeline = offset == 0 ? row.frame : row.behind;
      if (timeline > offset && timeline < 500 + offset) {
        EXPECT_EQ(SecondPiece(file, row.text)["firstFrame"], timeline);
        EXPECT_EQ(CutFrames(file, row.text, "13.0", "--fresh-header").first, timeline);
      }
    }
  }
}

// The piece's line gives the start that its JSON gives: both on the decoded timeline, the one
// its time is read on.
TEST_F(TimeAgreementTest, APiecesTextAndItsJsonGiveOneStart) {
  // 38.74 frames on the decoded timeline: frame 40, 1.019 s after the first audio frame's start,
  // less the 12 ms that the decoders drop before the timeline starts.
  const nlohmann::json second = SecondPiece("header.mp3", "1");
  ASSERT_EQ(second["startMs"], 1007);
  const Outcome o = Run("split header.mp3 --at 1 --time");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("piece 2 of 2: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("frames 40-500 (0:01.007-"), std::string::npos) << o.err;
}

}  // namespace
