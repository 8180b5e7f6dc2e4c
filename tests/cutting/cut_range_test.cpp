#include "cutting/cut_range.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TimeText {
  const char* text;
  bool readable;
  uint32_t seconds;
};

constexpr TimeText kTimeTexts[] = {
    {"", true, 0},           {"90", true, 90},       {"1:30", true, 90},
    {"1:2:3", true, 3723},   {":30", true, 30},      {":5:30", true, 330},
    {"0059", true, 59},      {"90:00", true, 5400},  {"100:00:00", true, 360000},
    {"0:59", true, 59},      {"0", true, 0},         {"0:00", true, 0},
    {"4294967295", true, 4294967295u},
    {"1:60", false, 0},      {"1:", false, 0},       {"1::2", false, 0},
    {"1:2:3:4", false, 0},   {"1m30", false, 0},     {"5 ", false, 0},
    {" 5", false, 0},        {"+5", false, 0},       {":", false, 0},
    {"1:3O", false, 0},      // a letter O typed for a zero
    {"1:99999999999", false, 0},
    {"4294967296", false, 0},    // 2^32 seconds: never read modulo 2^32
    {"4294967306", false, 0},
    {"4294967296:00", false, 0}, // a field of 2^32
    {"1193047:00:00", false, 0}, // 4294969200 seconds in all
    {"1193046:28:15", true, 4294967295u},
};

TEST(ParseTimeText, Texts) {
  for (const TimeText& t : kTimeTexts) {
    SCOPED_TRACE(testing::Message() << '"' << t.text << '"');
    char line[256];
    std::snprintf(line, sizeof line, "%s", t.text);
    uint32_t seconds = 12345;
    ASSERT_EQ(ParseTimeText(line, seconds), t.readable);
    if (t.readable) {
      EXPECT_EQ(seconds, t.seconds);
    }
  }
}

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

constexpr RangeCase kTimeCases[] = {
    {"0", "26", true, 0, 1000},
    {"13", "26", true, 500, 1000},
    {":13", "0:26", true, 500, 1000},
    {"", "26", true, 0, 1000},          // an empty Begin starts at the first frame
    {"nonsense", "26", false, 0, 0},    // an unreadable text refuses the range
    {"1:3O", "26", false, 0, 0},
    {"1m30", "26", false, 0, 0},
    {"0", "27", false, 0, 0},           // end 1038 lies beyond the file
    {"0", "nonsense", false, 0, 0},
    {"0", "4294967306", false, 0, 0},   // not 10 seconds
    {"13", "13", false, 0, 0},
};

TEST(ReadTimeRange, OnAThousandFramesOf26Seconds) {
  Check(kTimeCases, [](const char* b, const char* e, uint32_t& begin, uint32_t& end) {
    return ReadTimeRange(b, e, 1000, 26, begin, end);
  });
}

TEST(ReadTimeRange, RejectsEveryRangeWhileTheDurationIsZero) {
  uint32_t begin = 0, end = 0;
  EXPECT_FALSE(ReadTimeRange("0", "1", 1000, 0, begin, end));
  // Frame mode still works for a file shorter than a second.
  EXPECT_TRUE(ReadFrameRange("2", "10", 10, begin, end));
}

TEST(ReadTimeRange, LongFilesConvertWithoutWrapping) {
  // About 29 hours of MPEG-1 Layer III: frameCount x seconds passes 2^32.
  uint32_t begin = 0, end = 0;
  ASSERT_TRUE(ReadTimeRange("27:46:40", "104489", 4000000, 104489, begin, end));
  EXPECT_EQ(begin, 3828154u);  // 4000000 x 100000 / 104489
  EXPECT_EQ(end, 4000000u);
}

TEST(ReadTimeRange, AFrameNumberBeyond32BitsIsOutOfRangeNotWrapped) {
  // 4e9 frames in one second: two seconds would be frame 8e9, which wrapped is a small number.
  uint32_t begin = 0, end = 0;
  EXPECT_FALSE(ReadTimeRange("0", "2", 4000000000u, 1, begin, end));
  EXPECT_TRUE(ReadTimeRange("0", "1", 4000000000u, 1, begin, end));
}

}  // namespace
