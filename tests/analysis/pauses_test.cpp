// Pauses found from the frames' levels: runs below the level that last long enough, broken by a
// frame whose level is unknown, and their times on the decoded timeline.

#include "analysis/pauses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/frame_level.h"
#include "analysis/playing_time.h"
#include "tests/support/frame_writer.h"

namespace {

using fixture::kCbr128;  // 1152 samples at 44100 Hz
constexpr uint64_t kFrame = 1152 * (kTicksPerSecond / 44100);

// A letter a frame: L -20 dB, m -43 dB, q -62 dB, f exactly -50 dB, s digital silence, u unknown.
std::vector<uint8_t> Levels(const std::string& frames) {
  std::vector<uint8_t> levels;
  for (const char c : frames) {
    const int db = c == 'L' ? -20 : c == 'm' ? -43 : c == 'q' ? -62 : -50;
    levels.push_back(c == 's' ? kLevelSilence : c == 'u' ? kLevelUnknown : ClampedLevel(255 + 2 * db));
  }
  return levels;
}

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

Runs FramesOf(const std::vector<Pause>& pauses) {
  Runs runs;
  for (const Pause& p : pauses) runs.emplace_back(p.firstFrame, p.lastFrame);
  return runs;
}

TEST(Pauses, QuietRunsThatLastLongEnough) {
  const struct {
    const char* frames;
    double below;
    uint32_t minimumFrames;
    Runs pauses;
  } rows[] = {
      {"LLsssLL", -50, 3, {{2, 4}}},
      {"LLsssLL", -50, 4, {}},                    // one frame too short
      {"LLssqsLL", -50, 4, {{2, 5}}},             // silence and quiet frames make one pause
      {"LLssusssLL", -50, 3, {{5, 7}}},           // the unknown frame breaks the run
      {"sssLLqqqq", -50, 3, {{0, 2}, {5, 8}}},    // at the start and at the end
      {"LmmmL", -50, 2, {}},                      // a quiet passage above the level
      {"LmmmL", -40, 2, {{1, 3}}},
      {"LfffL", -50, 1, {}},                      // at the level is not below it
      {"qqLqqLqq", -50, 2, {{0, 1}, {3, 4}, {6, 7}}},
      {"uuuu", -50, 1, {}},
      {"", -50, 1, {}},
  };
  for (const auto& row : rows) {
    const std::vector<uint8_t> levels = Levels(row.frames);
    const auto count = static_cast<uint32_t>(levels.size());
    const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, count);
    const std::vector<Pause> pauses =
        FindPauses(table.data(), levels.data(), 0, count, 0, {row.below, row.minimumFrames * kFrame});
    EXPECT_EQ(FramesOf(pauses), row.pauses) << row.frames << " below " << row.below;
  }
}

// Times count from the decoded timeline's origin; the frames before first (a header frame) are
// neither searched nor counted.
TEST(Pauses, TimesOnTheDecodedTimeline) {
  const std::vector<uint8_t> levels = Levels("LsLLsssLss");
  const std::vector<FrameEntry> table = fixture::FrameTable({kCbr128}, 10);
  const uint64_t origin = 1105 * (kTicksPerSecond / 44100);
  const std::vector<Pause> pauses = FindPauses(table.data(), levels.data(), 1, 10, origin, {-50, 1});
  ASSERT_EQ(FramesOf(pauses), (Runs{{1, 1}, {4, 6}, {8, 9}}));
  // Frame 1 starts before the origin: its pause starts at 0.
  EXPECT_EQ(pauses[0].startTicks, 0u);
  EXPECT_EQ(pauses[0].endTicks, kFrame - origin);
  EXPECT_EQ(pauses[0].middleTicks, 0u);  // halfway through frame 1 is still before the origin
  EXPECT_EQ(pauses[1].startTicks, 3 * kFrame - origin);
  EXPECT_EQ(pauses[1].endTicks, 6 * kFrame - origin);
  EXPECT_EQ(pauses[1].middleTicks, 3 * kFrame + 3 * kFrame / 2 - origin);
  EXPECT_EQ(pauses[2].endTicks, 9 * kFrame - origin);  // to the stream's end
}

}  // namespace
