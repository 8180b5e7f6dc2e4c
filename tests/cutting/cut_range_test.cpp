#include "cutting/cut_range.h"

#include <gtest/gtest.h>

#include "res/resource_ids.h"
#include "tests/support/recording_window.h"
#include "ui/app_record.h"

namespace {

struct TimeText {
  const char* text;
  uint32_t seconds;
};

constexpr TimeText kTimeTexts[] = {
    {"", 0},           {"90", 90},       {"1:30", 90},       {"1:2:3", 3723},  {":30", 30},
    {":5:30", 330},    {"0059", 59},     {"90:00", 5400},    {"100:00:00", 360000},
    {"0:59", 59},      {"1:60", 0},      {"1:", 0},          {"1::2", 0},      {"1:2:3:4", 0},
    {"1m30", 0},       {"5 ", 0},        {" 5", 0},          {"+5", 0},        {":", 0},
    {"1:99999999999", 0},  // a field right of a colon is tested by its value, however long
    {"4294967296", 0},     // digits are read modulo 2^32
    {"4294967297", 1},
};

TEST(ParseTimeText, Texts) {
  for (const TimeText& t : kTimeTexts) {
    char line[256];
    std::snprintf(line, sizeof line, "%s", t.text);
    EXPECT_EQ(ParseTimeText(line), t.seconds) << '"' << t.text << '"';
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

class CutRangeTest : public testing::Test {
 protected:
  AppRecord app{};
  uint32_t begin = 0xDEAD, end = 0xBEEF;

  void SetUp() override {
    recording::Clear();
    app.dialogWindow = recording::Dialog();
  }
  void Type(const std::string& beginText, const std::string& endText) {
    recording::SetEditText(IDC_BEGIN, beginText);
    recording::SetEditText(IDC_END, endText);
  }

  template <size_t N>
  void Check(const RangeCase (&cases)[N], bool (*reader)(const AppRecord&, uint32_t&, uint32_t&)) {
    for (const RangeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << '"' << c.begin << "\" \"" << c.end << '"');
      Type(c.begin, c.end);
      ASSERT_EQ(reader(app, begin, end), c.accepted);
      if (c.accepted) {
        EXPECT_EQ(begin, c.first);
        EXPECT_EQ(end, c.last);
      }
    }
  }
};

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
    {"0", "4294967297", true, 0, 1},  // read modulo 2^32
};

TEST_F(CutRangeTest, FrameMode) {
  app.streamInfo.frameCount = 100;
  Check(kFrameCases, ReadFrameRange);
}

TEST_F(CutRangeTest, FrameModeWorksForAFileShorterThanASecond) {
  app.streamInfo.frameCount = 10;
  app.streamInfo.durationSeconds = 0;
  Type("2", "10");
  EXPECT_TRUE(ReadFrameRange(app, begin, end));
}

TEST_F(CutRangeTest, TextsAreReadAsTheirFirst255Characters) {
  app.streamInfo.frameCount = 100;
  // 254 zeros and a 7, then more digits that are not read.
  Type(std::string(254, '0') + "7" + std::string(45, '9'), "100");
  ASSERT_TRUE(ReadFrameRange(app, begin, end));
  EXPECT_EQ(begin, 7u);
}

constexpr RangeCase kTimeCases[] = {
    {"0", "26", true, 0, 1000},
    {"13", "26", true, 500, 1000},
    {":13", "0:26", true, 500, 1000},
    {"", "26", true, 0, 1000},
    {"nonsense", "26", true, 0, 1000},  // unreadable text counts 0 seconds
    {"0", "27", false, 0, 0},           // end 1038 lies beyond the file
    {"0", "nonsense", false, 0, 0},
    {"13", "13", false, 0, 0},
};

TEST_F(CutRangeTest, TimeModeOnAThousandFramesOf26Seconds) {
  app.streamInfo.frameCount = 1000;
  app.streamInfo.durationSeconds = 26;
  Check(kTimeCases, ReadTimeRange);
}

TEST_F(CutRangeTest, TimeModeRejectsEveryRangeWhileTheDurationIsZero) {
  app.streamInfo.frameCount = 1000;
  app.streamInfo.durationSeconds = 0;
  Type("0", "1");
  EXPECT_FALSE(ReadTimeRange(app, begin, end));
}

TEST_F(CutRangeTest, LongFilesConvertWithoutWrapping) {
  // About 29 hours of MPEG-1 Layer III: frameCount x seconds passes 2^32.
  app.streamInfo.frameCount = 4000000;
  app.streamInfo.durationSeconds = 104489;
  Type("27:46:40", "104489");
  ASSERT_TRUE(ReadTimeRange(app, begin, end));
  EXPECT_EQ(begin, 3828154u);  // 4000000 x 100000 / 104489
  EXPECT_EQ(end, 4000000u);
}

TEST_F(CutRangeTest, AFrameNumberBeyond32BitsIsOutOfRangeNotWrapped) {
  // 4e9 frames in one second: two seconds would be frame 8e9, which wrapped is a small number.
  app.streamInfo.frameCount = 4000000000u;
  app.streamInfo.durationSeconds = 1;
  Type("0", "2");
  EXPECT_FALSE(ReadTimeRange(app, begin, end));
  Type("0", "1");
  EXPECT_TRUE(ReadTimeRange(app, begin, end));
}

}  // namespace
