// The overview strip's view, its description and its picture, on frame tables made in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "analysis/frame_level.h"
#include "analysis/playing_time.h"
#include "tests/support/frame_writer.h"
#include "ui/strip_drawing.h"
#include "ui/strip_view.h"

namespace {

using fixture::kCbr128;

// MPEG-1 Layer III at 44100 Hz: 1152 samples a frame, 38.28 frames a second.
constexpr double kFramesPerSecond = 44100.0 / 1152.0;

struct Table {
  std::vector<FrameEntry> entries;
  std::vector<uint8_t> levels;

  explicit Table(uint32_t count, uint8_t level = kLevelLoudest)
      : entries(fixture::FrameTable({kCbr128}, count)), levels(count, level) {}
  uint32_t Count() const { return static_cast<uint32_t>(entries.size()); }
  StripFile File() const { return {entries.data(), levels.data(), Count(), 0}; }
};

TEST(StripView, PixelsAndFramesMapBothWays) {
  struct Row {
    StripView view;
    int32_t width;
    int32_t x;
    uint32_t frame;  // under x
    uint32_t column;  // FrameColumn of that frame
  } const rows[] = {
      {{0, 1000}, 100, 0, 0, 0},        // ten frames a column
      {{0, 1000}, 100, 37, 370, 37},
      {{0, 1000}, 100, 99, 990, 99},
      {{0, 1000}, 100, 150, 990, 99},   // held to the strip
      {{0, 1000}, 100, -5, 0, 0},
      {{500, 100}, 100, 42, 542, 42},   // a pixel a frame
      {{0, 25}, 100, 9, 2, 8},          // four pixels a frame: the first of them
      {{0, 25}, 100, 99, 24, 96},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(FrameAtPixel(row.view, row.width, row.x), row.frame);
    EXPECT_EQ(FrameColumn(row.view, row.width, row.frame), static_cast<int32_t>(row.column));
  }
  // A frame out of view has no column in it.
  EXPECT_LT(FrameColumn({500, 100}, 100, 499), 0);
  EXPECT_GE(FrameColumn({500, 100}, 100, 600), 100);
}

TEST(StripView, TheWheelZoomsAroundThePointerDownToAPixelAFrame) {
  const uint32_t count = 1'000'000;
  StripView view = WholeFileView(count);
  const int32_t x = 300;
  const uint32_t under = FrameAtPixel(view, 1000, x);
  for (int i = 0; i < 200; ++i) {
    view = ZoomedView(view, count, 1000, x, 1);
    // The frame under the pointer stays within a column of it.
    EXPECT_LE(std::max(under, FrameAtPixel(view, 1000, x)) - std::min(under, FrameAtPixel(view, 1000, x)),
              view.span / 1000 + 1);
  }
  EXPECT_EQ(view.span, 1000u);  // no further in than a pixel a frame
  EXPECT_EQ(FrameAtPixel(view, 1000, x), under);
  view = ZoomedView(view, count, 1000, 0, -500);
  EXPECT_EQ(view.first, 0u);  // no further out than the whole file
  EXPECT_EQ(view.span, count);
  // A file of fewer frames than pixels is always whole.
  EXPECT_EQ(ZoomedView(WholeFileView(40), 40, 1000, 500, 3).span, 40u);
}

TEST(StripView, ScrollAndCursorStayInTheFile) {
  const StripView view{100, 50};
  struct Row {
    int32_t pixels;
    uint32_t first;
  } const scrolls[] = {{10, 105}, {-10, 95}, {-1000, 0}, {1000, 150}};
  for (const Row& row : scrolls) {
    EXPECT_EQ(ScrolledView(view, 200, 100, row.pixels).first, row.first) << row.pixels;
    EXPECT_EQ(ScrolledView(view, 200, 100, row.pixels).span, 50u);
  }
  EXPECT_EQ(ViewShowing(view, 120).first, 100u);
  EXPECT_EQ(ViewShowing(view, 99).first, 99u);
  EXPECT_EQ(ViewShowing(view, 150).first, 101u);
}

TEST(StripView, TheKeysMoveTheCursorByAFrameASecondOrToAnEnd) {
  const Table table(1000);
  struct Row {
    uint32_t cursor;
    CursorMove move;
    uint32_t moved;
  } const rows[] = {
      {10, CursorMove::FrameOn, 11},      {10, CursorMove::FrameBack, 9},
      {0, CursorMove::FrameBack, 0},      {999, CursorMove::FrameOn, 999},
      {100, CursorMove::SecondOn, 138},   {100, CursorMove::SecondBack, 62},
      {20, CursorMove::SecondBack, 0},    {990, CursorMove::SecondOn, 999},
      {500, CursorMove::Start, 0},        {500, CursorMove::Finish, 999},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MovedCursor(table.entries.data(), table.Count(), row.cursor, row.move), row.moved)
        << row.cursor << " " << static_cast<int>(row.move);
  }
}

TEST(StripDescription, EachColumnHasTheLoudestLevelUnderIt) {
  Table table(40, kLevelSilence);
  table.levels[5] = 100;
  table.levels[7] = 180;  // column 1 of frames 4 to 7: the loudest
  table.levels[9] = kLevelUnknown;  // column 2: known levels win over an unknown one
  table.levels[10] = 120;
  for (uint32_t f = 12; f < 16; ++f) table.levels[f] = kLevelUnknown;  // column 3: none known
  const StripDescription d = DescribeStrip(table.File(), {}, WholeFileView(40), 10, 6);
  const std::vector<uint8_t> expected{kLevelSilence, 180, 120, kLevelUnknown, kLevelSilence,
                                      kLevelSilence, kLevelSilence, kLevelSilence, kLevelSilence,
                                      kLevelSilence};
  EXPECT_EQ(d.columns, expected);
  // Wider than the file: each column shows the frame under it.
  const StripDescription wide = DescribeStrip(table.File(), {}, WholeFileView(40), 80, 6);
  ASSERT_EQ(wide.columns.size(), 80u);
  EXPECT_EQ(wide.columns[14], 180);
  EXPECT_EQ(wide.columns[15], 180);
  EXPECT_EQ(wide.columns[16], kLevelSilence);
}

TEST(StripDescription, EmptyWithoutAFileOrRoom) {
  const Table table(40);
  EXPECT_TRUE(DescribeStrip({nullptr, nullptr, 0, 0}, {}, {0, 0}, 100, 6).columns.empty());
  EXPECT_TRUE(DescribeStrip(table.File(), {}, WholeFileView(40), 0, 6).columns.empty());
  // A view past the table's end (of an earlier file) draws nothing rather than reading past it.
  EXPECT_TRUE(DescribeStrip(table.File(), {}, {30, 20}, 100, 6).columns.empty());
  // Without levels every column is unknown.
  StripFile noLevels = table.File();
  noLevels.levels = nullptr;
  const StripDescription d = DescribeStrip(noLevels, {}, WholeFileView(40), 10, 6);
  EXPECT_EQ(d.columns, std::vector<uint8_t>(10, kLevelUnknown));
  const Picture empty = DrawStrip({}, {100, 50, 6, 12});
  ASSERT_EQ(empty.rects.size(), 1u);
  EXPECT_EQ(empty.rects[0].ink, Ink::Background);
  EXPECT_TRUE(empty.texts.empty());
}

// The marks fall on the columns of their frames, each a column wide at least, and only in view.
TEST(StripDescription, MarksFallOnTheColumnsOfTheirFrames) {
  const Table table(10000);
  const std::vector<FrameRange> pauses{{1000, 2000}, {5000, 5001}, {9990, 12000}};
  StripMarks marks{pauses, FrameRange{2500, 7500}, 4321};
  const StripDescription d = DescribeStrip(table.File(), marks, WholeFileView(10000), 100, 6);
  ASSERT_EQ(d.pauses.size(), 3u);
  EXPECT_EQ(d.pauses[0].x, 10);
  EXPECT_EQ(d.pauses[0].width, 10);
  EXPECT_EQ(d.pauses[1].x, 50);
  EXPECT_EQ(d.pauses[1].width, 1);
  EXPECT_EQ(d.pauses[2].x, 99);
  EXPECT_EQ(d.pauses[2].width, 1);
  ASSERT_TRUE(d.range);
  EXPECT_EQ(d.range->x, 25);
  EXPECT_EQ(d.range->width, 50);
  EXPECT_EQ(d.cursor, 43);

  // Zoomed in on frames 3000 to 3999: the range covers the view, the rest is out of it.
  const StripDescription in = DescribeStrip(table.File(), marks, {3000, 1000}, 100, 6);
  EXPECT_TRUE(in.pauses.empty());
  ASSERT_TRUE(in.range);
  EXPECT_EQ(in.range->x, 0);
  EXPECT_EQ(in.range->width, 100);
  EXPECT_FALSE(in.cursor);
}

int64_t TickSeconds(const std::string& label) {
  int64_t seconds = 0, field = 0;
  for (char c : label + ":") {
    if (c == ':') {
      seconds = seconds * 60 + field;
      field = 0;
    } else {
      field = field * 10 + (c - '0');
    }
  }
  return seconds;
}

// The ticks stand at their times, at a round step that keeps their labels apart.
TEST(StripDescription, TheTimeScaleTicksRoundTimesWhereTheyFall) {
  struct Row {
    uint32_t frames;
    int32_t width;
    const char* secondLabel;  // the tick after 0:00
  } const rows[] = {
      {static_cast<uint32_t>(600 * kFramesPerSecond), 1000, "0:30"},    // 10 minutes
      {static_cast<uint32_t>(36000 * kFramesPerSecond), 1000, "1:00:00"},  // 10 hours
      {static_cast<uint32_t>(20 * kFramesPerSecond), 1000, "0:01"},     // 20 seconds
      {static_cast<uint32_t>(600 * kFramesPerSecond), 200, "5:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.frames);
    const Table table(row.frames);
    const StripDescription d =
        DescribeStrip(table.File(), {}, WholeFileView(row.frames), row.width, 7);
    ASSERT_GE(d.ticks.size(), 2u);
    EXPECT_EQ(d.ticks[0].x, 0);
    EXPECT_EQ(d.ticks[0].label, "0:00");
    EXPECT_EQ(d.ticks[1].label, row.secondLabel);
    const int32_t room = static_cast<int32_t>(d.ticks.back().label.size() + 2) * 7;
    // No label runs past the right edge.
    EXPECT_LE(d.ticks.back().x + static_cast<int32_t>(d.ticks.back().label.size() + 1) * 7, row.width);
    for (size_t i = 1; i < d.ticks.size(); ++i) {
      EXPECT_GE(d.ticks[i].x - d.ticks[i - 1].x, room) << d.ticks[i].label;
      // The frame at the tick's column starts within a column's time of the label's.
      const double seconds = FrameAtPixel(WholeFileView(row.frames), row.width, d.ticks[i].x) /
                             kFramesPerSecond;
      const double columnSeconds = row.frames / kFramesPerSecond / row.width;
      EXPECT_NEAR(seconds, static_cast<double>(TickSeconds(d.ticks[i].label)), columnSeconds + 0.03)
          << d.ticks[i].label;
    }
  }
}

// Times count from the first audio frame: a header frame before it plays nothing.
TEST(StripDescription, TimesCountFromTheFirstAudioFrame) {
  const Table table(static_cast<uint32_t>(10 * kFramesPerSecond));
  StripFile file = table.File();
  file.firstAudio = 1;
  const StripDescription d = DescribeStrip(file, {}, {0, file.frameCount}, file.frameCount, 5);
  ASSERT_GE(d.ticks.size(), 2u);
  EXPECT_EQ(d.ticks[1].label, "0:01");
  EXPECT_EQ(d.ticks[1].x, 1 + 38);  // the header frame, then 38.28 frames of a second
}

TEST(StripPicture, BarsRiseWithTheLevelAndUnknownStandsApartFromSilence) {
  StripDescription d;
  d.columns = {kLevelSilence, kLevelUnknown, 2, 150, kLevelLoudest};
  d.cursor = 3;
  d.ticks = {{0, "0:00"}};
  const Picture picture = DrawStrip(d, {5, 60, 6, 12});
  auto at = [&](int32_t x, Ink ink) {
    const auto found = std::find_if(picture.rects.begin(), picture.rects.end(),
                                    [&](const PictureRect& r) { return r.x == x && r.width == 1 && r.ink == ink; });
    return found == picture.rects.end() ? nullptr : &*found;
  };
  EXPECT_EQ(at(0, Ink::Level), nullptr);  // silence: nothing
  EXPECT_EQ(at(0, Ink::Unknown), nullptr);
  ASSERT_NE(at(1, Ink::Unknown), nullptr);
  ASSERT_NE(at(2, Ink::Level), nullptr);
  ASSERT_NE(at(3, Ink::Level), nullptr);
  ASSERT_NE(at(4, Ink::Level), nullptr);
  EXPECT_EQ(at(2, Ink::Level)->height, 1);
  EXPECT_LT(at(2, Ink::Level)->height, at(3, Ink::Level)->height);
  EXPECT_LT(at(3, Ink::Level)->height, at(4, Ink::Level)->height);
  // The bars stand on one line, the loudest over the whole graph, above the scale's labels.
  EXPECT_EQ(at(4, Ink::Level)->y, 0);
  const int32_t bottom = at(4, Ink::Level)->y + at(4, Ink::Level)->height;
  EXPECT_EQ(at(2, Ink::Level)->y + 1, bottom);
  ASSERT_NE(at(3, Ink::Cursor), nullptr);
  ASSERT_EQ(picture.texts.size(), 1u);
  EXPECT_EQ(picture.texts[0].text, "0:00");
  EXPECT_GE(picture.texts[0].y, bottom);
  EXPECT_LE(picture.texts[0].y + 12, 60);
}

}  // namespace
