#include "cutting/cut_range.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/frame_writer.h"

namespace {

TEST(IsDigitsOnly, Texts) {
  EXPECT_TRUE(IsDigitsOnly(""));
  EXPECT_TRUE(IsDigitsOnly("0123456789"));
  for (const char* text : {" 1", "1 ", "+1", "-1", "1a", "1:2", "١"}) {
    EXPECT_FALSE(IsDigitsOnly(text)) << text;
  }
}

// The texts typed into Begin and End, and the range they give when it is accepted.
struct RangeCase {
  const char* begin;
  const char* end;
  bool accepted;
  uint32_t first, last;
};

template <size_t N, typename Reader>
void Check(const RangeCase (&cases)[N], Reader reader) {
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.begin << "\" \"" << c.end << '"');
    uint32_t begin = 0xDEAD, end = 0xBEEF;
    ASSERT_EQ(reader(c.begin, c.end, begin, end), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(begin, c.first);
      EXPECT_EQ(end, c.last);
    }
  }
}

constexpr RangeCase kFrameCases[] = {
    {"", "100", true, 0, 100},       // the whole file
    {"0", "1", true, 0, 1},
    {"99", "100", true, 99, 100},
    {"10", "", false, 0, 0},         // an empty end is 0
    {"", "", false, 0, 0},
    {"5", "5", false, 0, 0},         // begin must lie before end
    {"6", "5", false, 0, 0},
    {"0", "101", false, 0, 0},       // one past the frame count
    {" 1", "10", false, 0, 0},
    {"1", "10 ", false, 0, 0},
    {"+1", "10", false, 0, 0},
    {"1", "10a", false, 0, 0},
    {"1:00", "10", false, 0, 0},
    {"0", "4294967306", false, 0, 0},  // 2^32 + 10 is not frame 10
    {"4294967296", "10", false, 0, 0},
    {"0", "00000000000000000000100", true, 0, 100},  // leading zeros are no overflow
};

TEST(ReadFrameRange, OnAHundredFrames) {
  Check(kFrameCases, [](const char* b, const char* e, uint32_t& begin, uint32_t& end) {
    return ReadFrameRange(b, e, 100, begin, end);
  });
}

TEST(ReadFrameRange, FrameNumbersNearTheTopOf32Bits) {
  uint32_t begin = 0, end = 0;
  EXPECT_TRUE(ReadFrameRange("4294967294", "4294967295", 4294967295u, begin, end));
  EXPECT_EQ(end, 4294967295u);
}

constexpr uint32_t kCbr128 = 0xFFFB9064;  // 26.12 ms a frame, 38.28 frames a second

// Times on frames of 26.12 ms: 1 s is 38.28 frames, 2 s 76.56, 13 s 497.7, 26 s 995.3; a
// thousand frames last 26.122 s.
constexpr RangeCase kTimeCases[] = {
    {"0", "26", true, 0, 995},
    {"13", "26", true, 498, 995},
    {":13", "0:26", true, 498, 995},
    {"1", "2", true, 38, 77},
    {"", "26", true, 0, 995},           // an empty Begin starts at the first frame
    {"0", "26.122", true, 0, 1000},     // the end's time, to the millisecond
    {"0", "0:26.122448", true, 0, 1000},
    {"0.01", "0.02", true, 0, 1},       // a fraction of a second
    {"0.001", "0.002", false, 0, 0},    // both name frame 0: nothing between
    {"nonsense", "26", false, 0, 0},    // an unreadable text refuses the range
    {"1:3O", "26", false, 0, 0},
    {"1m30", "26", false, 0, 0},
    {"0", "26.123", false, 0, 0},       // past the end
    {"0", "27", false, 0, 0},
    {"0", "nonsense", false, 0, 0},
    {"0", "4294967306", false, 0, 0},   // not 10 seconds
    {"13", "13", false, 0, 0},
    {"14", "13", false, 0, 0},
};

TEST(ReadTimeRange, OnAThousandFramesOf26Seconds) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 1000);
  Check(kTimeCases, [&](const char* b, const char* e, uint32_t& begin, uint32_t& end) {
    return ReadTimeRange(b, e, true, table.data(), 0, 1000, begin, end);
  });
}

// Behind a header frame the times count from the first audio frame, as a split's do, so a
// begin of 0 leaves the header frame out.
TEST(ReadTimeRange, TimesCountFromTheFirstAudioFrame) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 1000);
  uint32_t begin = 0, end = 0;
  ASSERT_TRUE(ReadTimeRange("0", "1", true, table.data(), 1, 1000, begin, end));
  EXPECT_EQ(std::pair(begin, end), std::pair(1u, 39u));
  EXPECT_TRUE(ReadTimeRange("0", "26.096", true, table.data(), 1, 1000, begin, end));
  EXPECT_EQ(end, 1000u);
  EXPECT_FALSE(ReadTimeRange("0", "26.097", true, table.data(), 1, 1000, begin, end));
  EXPECT_FALSE(ReadTimeRange("0", "1", true, table.data(), 1, 1, begin, end));  // a header frame alone
  EXPECT_FALSE(ReadTimeRange("0", "1", true, nullptr, 0, 0, begin, end));
}

// A time names a frame by the frames' own lengths, not by a share of the duration in whole
// seconds: on 72 frames (1.881 s, "1 sec"), End 1 once cut all 72 frames.
TEST(ReadTimeRange, ASecondOfAShortFileIsASecond) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 72);
  uint32_t begin = 0, end = 0;
  ASSERT_TRUE(ReadTimeRange("0", "1", true, table.data(), 0, 72, begin, end));
  EXPECT_EQ(end, 38u);
  ASSERT_TRUE(ReadTimeRange("0.5", "1.5", true, table.data(), 0, 72, begin, end));  // under "1 sec" once
  EXPECT_EQ(std::pair(begin, end), std::pair(19u, 57u));
}

// The window's Time mode reads whole seconds, as it always has: a fraction there is no time, and
// the range is refused; the same texts without one map by the same rule.
TEST(ReadTimeRange, TheWindowReadsWholeSeconds) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 1000);
  uint32_t begin = 0, end = 0;
  EXPECT_FALSE(ReadTimeRange("0.5", "2", false, table.data(), 0, 1000, begin, end));
  EXPECT_FALSE(ReadTimeRange("0", "1:02.5", false, table.data(), 0, 1000, begin, end));
  ASSERT_TRUE(ReadTimeRange("1", "0:02", false, table.data(), 0, 1000, begin, end));
  uint32_t withFractions = 0, endWithFractions = 0;
  ASSERT_TRUE(ReadTimeRange("1", "0:02", true, table.data(), 0, 1000, withFractions, endWithFractions));
  EXPECT_EQ(std::pair(begin, end), std::pair(withFractions, endWithFractions));
}

TEST(ReadTimeRange, LongFilesConvertWithoutWrapping) {
  // About 29 hours of MPEG-1 Layer III, 104,489.8 s.
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 4000000);
  uint32_t begin = 0, end = 0;
  ASSERT_TRUE(ReadTimeRange("27:46:40", "104489", true, table.data(), 0, 4000000, begin, end));
  EXPECT_EQ(begin, 3828125u);  // 100000 s x 44100 / 1152, exactly
  EXPECT_EQ(end, 3999970u);    // 3999969.53
}

}  // namespace
