// Where a split's pieces start (frames, times, equal parts, lengths) and what they are called;
// the CUE sheets are read in cue_sheet_test.

#include "cutting/split_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/playing_time.h"
#include "cutting/piece_names.h"
#include "tests/support/frame_writer.h"

namespace {

using fixture::kCbr128;  // 1152 samples at 44100 Hz
constexpr uint32_t kMpeg2 = 0xFFF38004;    // 576 samples at 22050 Hz: the same 26.12 ms
constexpr uint32_t kLayer1 = 0xFFFF9464;   // 384 samples at 48000 Hz: 8 ms

std::vector<FrameEntry> Table(const std::vector<uint32_t>& headers) {
  return fixture::FrameTable(headers, static_cast<uint32_t>(headers.size()));
}

// The division runs first, so this is exact only as long as kTicksPerSecond is a multiple of
// 44100. Frames of kMpeg2 last as long, so in a mix of the two, frame n starts at n * kFrameTicks.
constexpr uint64_t kFrameTicks = 1152 * (kTicksPerSecond / 44100);

// Leaves just begin and end, so that one EXPECT_EQ compares a whole plan. The end is exclusive: it
// is also the begin of the next piece.
std::vector<std::pair<uint32_t, uint32_t>> Ranges(const std::vector<PlannedPiece>& pieces) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (const PlannedPiece& p : pieces) ranges.emplace_back(p.begin, p.end);
  return ranges;
}

using Ranges_t = std::vector<std::pair<uint32_t, uint32_t>>;

// The stream is frames 1 to 99, as 100 is the exclusive end. Two starts give three pieces, because
// the frames before the first start make a piece too.
TEST(SplitPlan, StartsAtFramesCoverTheStream) {
  std::vector<PlannedPiece> pieces;
  std::string error;
  ASSERT_TRUE(PlanPiecesAtFrames({10, 40}, 1, 100, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 10}, {10, 40}, {40, 100}}));
  ASSERT_TRUE(PlanPiecesAtFrames({0, 50}, 1, 100, pieces, error)) << error;  // 0: the start
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 50}, {50, 100}}));
  // The texts count starts from 1. A 0 is replaced by the first frame before the next start is
  // compared, so {0, 0} names frame 0 and then frame 1.
  const struct {
    std::vector<uint32_t> starts;
    const char* error;
  } refused[] = {
      {{10, 10}, "start 2 (frame 10) does not come after the start before it (frame 10)"},
      {{50, 20}, "start 2 (frame 20) does not come after the start before it (frame 50)"},
      {{100}, "start 1 (frame 100) lies past the last frame, 99"},
      {{0, 0}, "start 2 (frame 0) does not come after the start before it (frame 1)"},
  };
  for (const auto& row : refused) {
    EXPECT_FALSE(PlanPiecesAtFrames(row.starts, 1, 100, pieces, error));
    EXPECT_EQ(error, row.error);
  }
}

// A time starts the piece at the frame whose start is nearest, the later one on a tie; frames of
// another rate count their own time.
TEST(SplitPlan, ATimeStartsThePieceAtTheNearestFrame) {
  std::vector<uint32_t> headers(100, kCbr128);
  for (uint32_t i = 50; i < 100; ++i) headers[i] = kMpeg2;
  const std::vector<FrameEntry> table = Table(headers);
  const struct {
    uint64_t ticks;
    uint32_t frame;
  } rows[] = {
      {10 * kFrameTicks, 10},
      {10 * kFrameTicks + kFrameTicks / 2 - 1, 10},
      {10 * kFrameTicks + kFrameTicks / 2, 11},  // a tie
      {60 * kFrameTicks + 1, 60},                // in the MPEG-2 frames, as long as the others
  };
  for (const auto& row : rows) {
    std::vector<PlannedPiece> pieces;
    std::string error;
    ASSERT_TRUE(PlanPiecesAtTimes(table.data(), 0, 100, {row.ticks}, {}, pieces, error)) << error;
    EXPECT_EQ(pieces.front().end, row.frame) << row.ticks;
  }
  std::vector<PlannedPiece> pieces;
  std::string error;
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, {100 * kFrameTicks}, {}, pieces, error));
  EXPECT_EQ(error, "start 1 (0:02.612) lies past the end, 0:02.612");
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, {kFrameTicks, kFrameTicks + 5}, {}, pieces, error));
  EXPECT_NE(error.find("the piece between would be empty"), std::string::npos) << error;
}

// On the decoded timeline, which starts origin ticks into the stream (LAME's 576 + 529 samples): a
// time names the frame whose start is nearest to it there, a time of 0 the stream's first frame,
// and each piece keeps where it was asked to start; the end is the decoded one.
TEST(SplitPlan, TimesOnTheDecodedTimelineStartPiecesAfterTheOrigin) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 100);
  constexpr uint64_t kSample = kTicksPerSecond / 44100;
  constexpr uint64_t kOrigin = 1105 * kSample;
  std::vector<PlannedPiece> pieces;
  std::string error;
  // 1 s: sample 44100 + 1105 of the frames, 39.24 frames in; 2 s: 77.52.
  ASSERT_TRUE(PlanPiecesAtTimes(table.data(), 1, 100, {0, kTicksPerSecond, 2 * kTicksPerSecond}, {},
                                pieces, error, kOrigin)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 40}, {40, 79}, {79, 100}}));
  EXPECT_EQ(pieces[0].startTicks, kOrigin);
  EXPECT_EQ(pieces[1].startTicks, kTicksPerSecond + kOrigin);
  EXPECT_EQ(pieces[2].startTicks, 2 * kTicksPerSecond + kOrigin);
  ASSERT_TRUE(PlanEvery(table.data(), 1, 100, kTicksPerSecond, pieces, error, kOrigin)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 40}, {40, 79}, {79, 100}}));
  // 99 frames last 2.5861 s, 2.5610 s of them behind the origin.
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 1, 100, {2570 * kTicksPerSecond / 1000}, {}, pieces,
                                 error, kOrigin));
  EXPECT_EQ(error, "start 1 (0:02.570) lies past the end, 0:02.561");
}

TEST(SplitPlan, PartsAndLengths) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 1000);
  std::vector<PlannedPiece> pieces;
  std::string error;
  ASSERT_TRUE(PlanParts(table.data(), 0, 1000, 4, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 250}, {250, 500}, {500, 750}, {750, 1000}}));
  ASSERT_TRUE(PlanParts(table.data(), 0, 1000, 3, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 333}, {333, 667}, {667, 1000}}));
  ASSERT_TRUE(PlanEvery(table.data(), 0, 1000, 300 * kFrameTicks, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 300}, {300, 600}, {600, 900}, {900, 1000}}));
  // A last piece that would hold no frame is not made.
  ASSERT_TRUE(PlanEvery(table.data(), 0, 1000, 1000 * kFrameTicks - 1, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 1000}}));
  EXPECT_FALSE(PlanParts(table.data(), 0, 1000, 1001, pieces, error));
  EXPECT_FALSE(PlanParts(table.data(), 0, 1000, 0, pieces, error));
}

// The shortest frame bounds --every: a shorter length would make more pieces than frames (the
// work and memory of millions of starts) and most of them empty.
TEST(SplitPlan, ALengthShorterThanTheShortestFrameIsRefused) {
  std::vector<uint32_t> headers(50, kCbr128);
  headers.insert(headers.end(), 50, kLayer1);  // 8 ms each
  const std::vector<FrameEntry> mixed = Table(headers);
  const uint64_t shortest = 384 * (kTicksPerSecond / 48000);
  std::vector<PlannedPiece> pieces;
  std::string error;
  for (const uint64_t length : {uint64_t{0}, uint64_t{1}, shortest - 1}) {
    EXPECT_FALSE(PlanEvery(mixed.data(), 0, 100, length, pieces, error)) << length;
    EXPECT_EQ(error, "a piece shorter than a frame (0:00.008) would hold no frame");
    EXPECT_TRUE(pieces.empty());
  }
  // As long as the frames: one piece a frame, no more.
  const std::vector<FrameEntry> plain = fixture::FrameTable({kCbr128}, 100);
  ASSERT_TRUE(PlanEvery(plain.data(), 1, 100, kFrameTicks, pieces, error)) << error;
  EXPECT_EQ(pieces.size(), 99u);
  EXPECT_EQ(pieces.back().begin, 99u);
  // Longer than the stream, up to the longest time a text gives: the stream in one piece.
  ASSERT_TRUE(PlanEvery(plain.data(), 1, 100, UINT64_MAX, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 100}}));
}

// Every piece needs a frame: a list of more starts than frames is refused before its items are
// read (these are no numbers at all), and so is a plan given as many.
TEST(SplitPlan, MoreStartsThanFramesAreRefusedBeforeTheyAreRead) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 100);
  std::string many;
  for (int i = 0; i < 100; ++i) many += "x,";
  many += "x";  // 101 items
  std::vector<uint32_t> frames;
  std::vector<uint64_t> ticks;
  std::vector<std::string> names;
  std::vector<PlannedPiece> pieces;
  std::string error;
  const std::string tooMany = "101 starts for a stream of 100 frames: every piece needs a frame of its own";
  EXPECT_FALSE(ReadFrameNumbers(many, 0, 100, frames, error));
  EXPECT_EQ(error, tooMany);
  EXPECT_FALSE(ReadTimeList(many, 0, 100, ticks, names, error));
  EXPECT_EQ(error, tooMany);
  EXPECT_FALSE(ReadFrameNumbers(many.substr(2), 1, 100, frames, error));
  EXPECT_EQ(error, "100 starts for a stream of 99 frames: every piece needs a frame of its own");
  EXPECT_FALSE(PlanPiecesAtFrames(std::vector<uint32_t>(101, 5), 0, 100, pieces, error));
  EXPECT_EQ(error, tooMany);
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, std::vector<uint64_t>(101, 5), {}, pieces, error));
  EXPECT_EQ(error, tooMany);
  // As many starts as frames, the first one the stream's start: a piece a frame.
  std::string every;
  for (int i = 0; i < 100; ++i) every += std::to_string(i) + (i < 99 ? "," : "");
  ASSERT_TRUE(ReadFrameNumbers(every, 0, 100, frames, error)) << error;
  ASSERT_TRUE(PlanPiecesAtFrames(frames, 0, 100, pieces, error)) << error;
  EXPECT_EQ(pieces.size(), 100u);
  // The times as typed name them.
  ASSERT_TRUE(ReadTimeList("1,1:30.5", 0, 100, ticks, names, error)) << error;
  EXPECT_EQ(ticks, (std::vector<uint64_t>{kTicksPerSecond, 90 * kTicksPerSecond + kTicksPerSecond / 2}));
  EXPECT_EQ(names, (std::vector<std::string>{"start 1 (1)", "start 2 (1:30.5)"}));
}

TEST(SplitPlan, AListWithAnEmptyItemIsRefused) {
  const struct {
    const char* list;
    size_t count;  // 0: refused
    const char* error;
  } rows[] = {
      {"100", 1, ""},
      {"1,2,3", 3, ""},
      {"100,", 0, "the list '100,' has an empty item"},
      {",100", 0, "the list ',100' has an empty item"},
      {"1,,2", 0, "the list '1,,2' has an empty item"},
      {",", 0, "the list ',' has an empty item"},
      {"", 0, "an empty list"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    size_t count = 0;
    std::string error;
    EXPECT_EQ(CountListItems(row.list, count, error), row.count != 0);
    if (row.count != 0) {
      EXPECT_EQ(count, row.count);
    } else {
      EXPECT_EQ(error, row.error);
    }
    std::vector<uint32_t> frames;
    EXPECT_EQ(ReadFrameNumbers(row.list, 0, 100, frames, error), row.count != 0);
  }
}

// A time too long for ticks lies beyond any stream (analysis/time_texts.h), and a reason prints a
// long time as it is.
TEST(SplitPlan, TimesTooLongForTicksLieBeyondAnyStream) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 100);
  std::vector<PlannedPiece> pieces;
  std::string error;
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, {5000000ull * 3600 * kTicksPerSecond}, {},
                                 pieces, error));
  EXPECT_EQ(error, "start 1 (5000000:00:00.000) lies past the end, 0:02.612");
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, {UINT64_MAX}, {"start 1 (363102010:46:54)"},
                                 pieces, error));
  EXPECT_EQ(error, "start 1 (363102010:46:54) lies past the end, 0:02.612");
}

TEST(PieceNames, FieldsAndWhatANameCannotHold) {
  // In the title the slash, the colon, both quotes and the question mark each become one
  // underscore, while blanks stay.
  const PieceNameFields fields{"song", 7, "A/B: \"C\"?", "Me"};
  const struct {
    const char* pattern;
    const char* name;
  } rows[] = {
      {"{stem}-{n:02}.mp3", "song-07.mp3"},
      {"{n:3} {performer} - {title}.mp3", "  7 Me - A_B_ _C__.mp3"},
      {"{n}{n:03}", "7007"},
      {"plain", "plain"},
  };
  for (const auto& row : rows) {
    std::string name, error;
    ASSERT_TRUE(ExpandPieceName(row.pattern, fields, name, error)) << error;
    EXPECT_EQ(name, row.name);
  }
  std::string name, error;
  EXPECT_FALSE(ExpandPieceName("{album}.mp3", fields, name, error));
  EXPECT_NE(error.find("unknown field {album}"), std::string::npos);
  EXPECT_FALSE(ExpandPieceName("{stem", fields, name, error));
  EXPECT_FALSE(ExpandPieceName("{title}", PieceNameFields{"s", 1, "", ""}, name, error));
  EXPECT_EQ(StemOf("/music/song.mp3"), "song");
  // Backslashes part folders as well, and a dot that opens the name starts no extension.
  EXPECT_EQ(StemOf("C:\\m\\.hidden"), ".hidden");
  EXPECT_EQ(StemOf("a.b.mp3"), "a.b");
}

}  // namespace
