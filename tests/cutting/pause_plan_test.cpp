// Pieces planned at the pauses, and any plan put on a CUE sheet's grid: the sheet written reads
// back to the very plan it was written of.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/playing_time.h"
#include "cutting/cue_sheet.h"
#include "cutting/split_plan.h"
#include "tests/support/frame_writer.h"

namespace {

using fixture::kCbr128;                   // 1152 samples at 44100 Hz
constexpr uint32_t kLayer1 = 0xFFFF9464;  // 384 samples at 48000 Hz: 8 ms, shorter than the grid's 13.3
constexpr uint64_t kFrame = 1152 * (kTicksPerSecond / 44100);
constexpr uint64_t kCueFrame = kTicksPerSecond / 75;

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

Ranges RangesOf(const std::vector<PlannedPiece>& pieces) {
  Ranges ranges;
  for (const PlannedPiece& p : pieces) ranges.emplace_back(p.begin, p.end);
  return ranges;
}

// A pause of frames first to last of a stream of kCbr128 frames from frame 0, no origin.
Pause PauseOf(uint32_t first, uint32_t last) {
  const uint64_t start = first * kFrame, end = (last + 1) * kFrame;
  return {start, end, start + (end - start) / 2, first, last};
}

TEST(PausePlan, APieceStartsAtTheChosenPointOfEachPause) {
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 400);
  const std::vector<Pause> pauses = {PauseOf(0, 30), PauseOf(100, 139), PauseOf(250, 289),
                                     PauseOf(370, 399)};
  const struct {
    PausePoint point;
    Ranges pieces;
  } rows[] = {
      {PausePoint::Start, {{0, 100}, {100, 250}, {250, 400}}},
      {PausePoint::Middle, {{0, 120}, {120, 270}, {270, 400}}},
      {PausePoint::End, {{0, 140}, {140, 290}, {290, 400}}},
  };
  for (const auto& row : rows) {
    std::vector<PlannedPiece> pieces;
    std::string error;
    ASSERT_TRUE(PlanAtPauses(table.data(), 0, 400, pauses, row.point, pieces, error, 0)) << error;
    // The pauses at the stream's start and end start no piece of quiet alone.
    EXPECT_EQ(RangesOf(pieces), row.pieces) << static_cast<int>(row.point);
  }
  std::vector<PlannedPiece> pieces;
  std::string error;
  ASSERT_TRUE(PlanAtPauses(table.data(), 0, 400, {}, PausePoint::Middle, pieces, error, 0));
  EXPECT_EQ(RangesOf(pieces), (Ranges{{0, 400}}));
}

TEST(CueGrid, TimesGoToTheNearest75thOfASecond) {
  const struct {
    uint64_t ticks, grid;
  } rows[] = {
      {0, 0},
      {kCueFrame / 2 - 1, 0},
      {kCueFrame / 2, kCueFrame},  // a half up
      {90 * kTicksPerSecond + 7 * kCueFrame + 1, 90 * kTicksPerSecond + 7 * kCueFrame},
  };
  for (const auto& row : rows) EXPECT_EQ(CueGridTicks(row.ticks), row.grid) << row.ticks;
}

TEST(CueGrid, TheSheetWrittenReadsBackToItsTimes) {
  const std::vector<uint64_t> starts = {0, 65 * kTicksPerSecond + 74 * kCueFrame,
                                        6000 * kTicksPerSecond + kCueFrame};  // 100 minutes on
  const std::string text = CueSheetText("album.mp3", starts);
  const std::string head =
      "FILE \"album.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"Track 01\"\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"Track 02\"\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("INDEX 01 01:05:74\n"), std::string::npos) << text;
  EXPECT_NE(text.find("INDEX 01 100:00:01\n"), std::string::npos) << text;
  CueSheet sheet;
  std::string error;
  ASSERT_TRUE(ReadCueSheet(text, sheet, error)) << error;
  ASSERT_EQ(sheet.tracks.size(), starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(sheet.tracks[i].startTicks, starts[i]);
    EXPECT_EQ(sheet.tracks[i].number, i + 1);
    EXPECT_EQ(sheet.tracks[i].title, "Track 0" + std::to_string(i + 1));
  }
}

// Plans by frames and by times, of frames longer and shorter than the grid, with and without an
// origin: the plan on the grid is the one its sheet reads back to, piece for piece and time for
// time; where the frames are longer than the grid, a plan by frames keeps its frames.
TEST(CueGrid, APlanOnTheGridIsThePlanItsSheetReadsBackTo) {
  constexpr uint64_t kSample = kTicksPerSecond / 44100;
  const struct {
    uint32_t header;
    uint64_t origin;
    bool byFrames;
    std::vector<uint32_t> frames;  // by frames
    std::vector<uint64_t> times;   // by times, on the decoded timeline
    bool keepsFrames;
  } rows[] = {
      {kCbr128, 0, true, {100, 217, 999}, {}, true},
      {kCbr128, 1105 * kSample, true, {3, 4, 500}, {}, true},
      {kCbr128, 1105 * kSample, false, {}, {kTicksPerSecond / 3, 7 * kTicksPerSecond + 12345}, true},
      {kLayer1, 0, true, {101, 102, 104, 999}, {}, false},
      {kLayer1, 0, false, {}, {kTicksPerSecond / 7, 5 * kTicksPerSecond / 3}, true},
  };
  for (const auto& row : rows) {
    const std::vector<FrameEntry> table = fixture::FrameTable({row.header}, 1000);
    std::vector<PlannedPiece> plan;
    std::string error;
    ASSERT_TRUE(row.byFrames
                    ? PlanPiecesAtFrames(row.frames, 1, 1000, plan, error)
                    : PlanPiecesAtTimes(table.data(), 1, 1000, row.times, {}, plan, error, row.origin))
        << error;
    const Ranges asked = RangesOf(plan);
    std::vector<uint64_t> starts;
    ASSERT_TRUE(PlanOnCueGrid(table.data(), 1, 1000, row.origin, row.byFrames, plan, starts, error))
        << error;
    ASSERT_EQ(starts.size(), plan.size());
    if (row.keepsFrames) {
      EXPECT_EQ(RangesOf(plan), asked);
    }
    CueSheet sheet;
    ASSERT_TRUE(ReadCueSheet(CueSheetText("in.mp3", starts), sheet, error)) << error;
    std::vector<uint64_t> read;
    for (size_t i = 1; i < sheet.tracks.size(); ++i) read.push_back(sheet.tracks[i].startTicks);
    std::vector<PlannedPiece> back;
    ASSERT_TRUE(PlanPiecesAtTimes(table.data(), 1, 1000, read, {}, back, error, row.origin)) << error;
    ASSERT_EQ(RangesOf(back), RangesOf(plan));
    for (size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(back[i].startTicks, plan[i].startTicks) << i;
  }
}

}  // namespace
