// The time module: the reader of time texts, the writer of clock texts, the frame a time names
// and the time counted up to a frame.

#include "analysis/time_texts.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/playing_time.h"
#include "tests/support/frame_writer.h"

namespace {

constexpr uint32_t kCbr128 = 0xFFFB9064;  // 1152 samples at 44100 Hz
constexpr uint32_t kMpeg2 = 0xFFF38004;   // 576 samples at 22050 Hz: the same 26.12 ms
constexpr uint32_t kLayer1 = 0xFFFF9464;  // 384 samples at 48000 Hz: 8 ms
constexpr uint64_t kFrameTicks = 1152 * (kTicksPerSecond / 44100);
constexpr uint64_t kSecond = kTicksPerSecond;

// Every text the window's Time mode read keeps its value; fractions come on top. A time whose
// ticks would pass 2^64 is later than any stream, never the remainder of a product that wrapped
// (363102010:46:54 came out as 30.72 s).
TEST(ReadTimeText, Texts) {
  constexpr uint64_t kMostSeconds = UINT64_MAX / kTicksPerSecond;  // 363102010:46:23
  const struct {
    const char* text;
    bool read;
    uint64_t ticks;
  } rows[] = {
      {"", true, 0},  // an empty box is 0
      {"0", true, 0},
      {"90", true, 90 * kSecond},
      {"1:30", true, 90 * kSecond},
      {"1:2:3", true, 3723 * kSecond},
      {":30", true, 30 * kSecond},  // the leftmost field may be empty
      {":5:30", true, 330 * kSecond},
      {"0059", true, 59 * kSecond},
      {"90:00", true, 5400 * kSecond},
      {"100:00:00", true, 360000 * kSecond},
      {"0:00", true, 0},
      {"4294967296", true, 4294967296 * kSecond},  // 2^32 seconds: never read modulo 2^32
      {"5.5", true, 5 * kSecond + kSecond / 2},
      {"1:02:03.25", true, 3723 * kSecond + kSecond / 4},
      {".5", true, kSecond / 2},
      {":30.125", true, 30 * kSecond + kSecond / 8},
      {"0.000001", true, 14},  // a microsecond, to the tick below
      {"999999999", true, 999999999 * kSecond},
      {"363102010:46:23", true, kMostSeconds * kSecond},
      {"363102010:46:23.2", true, kMostSeconds * kSecond + kSecond / 5},
      {"363102010:46:23.5", true, UINT64_MAX},
      {"363102010:46:54", true, UINT64_MAX},
      {"999999999:59:59.999999", true, UINT64_MAX},
      {"99999999999999999999999", true, UINT64_MAX},
      {"1:60", false, 0},
      {"1:", false, 0},
      {"1::2", false, 0},
      {":", false, 0},
      {"1:2:3:4", false, 0},
      {"1m30", false, 0},
      {"1:3O", false, 0},  // a letter O typed for a zero
      {"5 ", false, 0},
      {" 5", false, 0},
      {"+5", false, 0},
      {"-1", false, 0},
      {"5.", false, 0},
      {"5.5.5", false, 0},
      {"1.1234567", false, 0},  // more than a microsecond's digits
      {"1:30.x", false, 0},
      {"1.5:30", false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << '"' << row.text << '"');
    uint64_t ticks = 12345;
    ASSERT_EQ(ReadTimeText(row.text, ticks), row.read);
    if (row.read) {
      EXPECT_EQ(ticks, row.ticks);
    }
  }
}

TEST(ClockText, Texts) {
  const struct {
    uint64_t ticks;
    ClockForm form;
    const char* text;
  } rows[] = {
      {0, ClockForm::Milliseconds, "0:00.000"},
      {kSecond / 1000 / 2 - 1, ClockForm::Milliseconds, "0:00.000"},
      {kSecond / 1000 / 2, ClockForm::Milliseconds, "0:00.001"},  // a half up
      {100 * kFrameTicks, ClockForm::Milliseconds, "0:02.612"},
      {kSecond * 3600 - 1, ClockForm::Milliseconds, "1:00:00.000"},  // the rounding carries
      {kSecond * 3599, ClockForm::Milliseconds, "59:59.000"},
      {kSecond * 3723 + kSecond / 4, ClockForm::Milliseconds, "1:02:03.250"},
      {kSecond * 5000000 * 3600, ClockForm::Milliseconds, "5000000:00:00.000"},
      {UINT64_MAX, ClockForm::Milliseconds, "363102010:46:23.273"},
      {0, ClockForm::WholeSeconds, "00:00:00"},
      {kSecond * 65 + kSecond - 1, ClockForm::WholeSeconds, "00:01:05"},  // rounded down
      {kSecond * 3723, ClockForm::WholeSeconds, "01:02:03"},
      {kSecond * 4294967295u, ClockForm::WholeSeconds, "1193046:28:15"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ClockText(row.ticks, row.form), row.text) << row.ticks;
  }
}

// A time names the frame whose start is nearest, the later one on a tie, counting from the first
// frame given; frames of another rate count their own time; past the last frame's middle is the end.
TEST(FramesAtTimes, TheNearestFrameStart) {
  std::vector<uint32_t> headers(100, kCbr128);
  for (uint32_t i = 50; i < 90; ++i) headers[i] = kMpeg2;
  for (uint32_t i = 90; i < 100; ++i) headers[i] = kLayer1;
  const std::vector<FrameEntry> table = fixture::FrameTable(headers, static_cast<uint32_t>(headers.size()));
  constexpr uint64_t kLayer1Ticks = 384 * (kTicksPerSecond / 48000);
  const struct {
    uint32_t first;
    uint64_t ticks;
    uint32_t frame;
  } rows[] = {
      {0, 0, 0},
      {1, 0, 1},  // behind a header frame, time 0 is the first audio frame
      {0, 10 * kFrameTicks, 10},
      {1, 10 * kFrameTicks, 11},
      {0, 10 * kFrameTicks + kFrameTicks / 2 - 1, 10},
      {0, 10 * kFrameTicks + kFrameTicks / 2, 11},  // a tie
      {0, 60 * kFrameTicks + 1, 60},                // in the MPEG-2 frames, as long as the others
      {0, 90 * kFrameTicks + 3 * kLayer1Ticks, 93},  // in the Layer I frames, of 8 ms
      {0, 90 * kFrameTicks + 9 * kLayer1Ticks + kLayer1Ticks / 2, 100},
      {0, UINT64_MAX, 100},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FramesAtTimes(table.data(), row.first, 100, {row.ticks}).front(), row.frame)
        << row.first << " " << row.ticks;
  }
  // Rising times in one pass, two of them in one frame.
  EXPECT_EQ(FramesAtTimes(table.data(), 0, 100, {0, kFrameTicks / 4, kFrameTicks, 200 * kFrameTicks}),
            (std::vector<uint32_t>{0, 0, 1, 100}));
}

// The pieces of a split ask for their start in order; a count that goes on from the last one
// must give what counting from the first frame gives, at every rate, and so must one asked again.
TEST(ElapsedTime, IsThatOfTheFramesBeforeHoweverItIsAsked) {
  std::vector<uint32_t> headers(30, kCbr128);
  headers.insert(headers.end(), 30, kMpeg2);
  headers.insert(headers.end(), 30, 0xFFFB9464);  // 48000 Hz
  const std::vector<FrameEntry> table = fixture::FrameTable(headers, static_cast<uint32_t>(headers.size()));
  ElapsedTime elapsed(table.data(), 3);
  for (const uint32_t frame : {3u, 4u, 20u, 31u, 60u, 89u, 90u, 45u, 3u, 0u, 90u}) {
    EXPECT_EQ(elapsed.Before(frame), frame < 3 ? 0 : PlayingTicks(table.data(), 3, frame)) << frame;
  }
  EXPECT_EQ(PlayingMilliseconds(table.data(), 0, 90), 2287u);  // 783.673 twice, and 720
}

}  // namespace
