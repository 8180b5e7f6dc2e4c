#include "analysis/pauses.h"

#include "analysis/frame_level.h"
#include "analysis/playing_time.h"

namespace {

bool IsQuiet(uint8_t level, double below) {
  return level == kLevelSilence || (level != kLevelUnknown && LevelDecibels(level) < below);
}

// A time on the frames' timeline as a time on the decoded one.
uint64_t FromOrigin(uint64_t ticks, uint64_t origin) { return ticks > origin ? ticks - origin : 0; }

}  // namespace

std::vector<Pause> FindPauses(const FrameEntry* table, const uint8_t* levels, uint32_t first,
                              uint32_t end, uint64_t origin, PauseRule rule) {
  std::vector<Pause> pauses;
  EntryTicks ticksOf;
  uint64_t elapsed = 0;     // at the start of frame i
  uint64_t runStart = 0;    // of the quiet run that frame runFirst opened
  uint32_t runFirst = end;  // end while no run is open
  // One step past the last frame closes a run that lasts to the stream's end.
  for (uint32_t i = first; i <= end; ++i) {
    const bool quiet = i < end && IsQuiet(levels[i], rule.belowDecibels);
    if (quiet && runFirst == end) {
      runFirst = i;
      runStart = elapsed;
    } else if (!quiet && runFirst != end) {
      if (elapsed - runStart >= rule.minimumTicks) {
        pauses.push_back({FromOrigin(runStart, origin), FromOrigin(elapsed, origin),
                          FromOrigin(runStart + (elapsed - runStart) / 2, origin), runFirst, i - 1});
      }
      runFirst = end;
    }
    if (i < end) elapsed += ticksOf(table[i]);
  }
  return pauses;
}
