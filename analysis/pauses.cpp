#include "analysis/pauses.h"

#include "analysis/frame_level.h"
#include "analysis/playing_time.h"

namespace {

// The least level byte that is not below the level: the search then compares bytes alone.
// Silence (1) is below every such byte, unknown (0) is never quiet.
uint32_t QuietBound(double below) {
  uint32_t bound = kLevelSilence + 1;
  while (bound <= kLevelLoudest && LevelDecibels(static_cast<uint8_t>(bound)) < below) ++bound;
  return bound;
}

// A time on the frames' timeline as a time on the decoded one.
uint64_t FromOrigin(uint64_t ticks, uint64_t origin) { return ticks > origin ? ticks - origin : 0; }

}  // namespace

std::vector<Pause> FindPauses(const FrameEntry* table, const uint8_t* levels, uint32_t first,
                              uint32_t end, uint64_t origin, PauseRule rule) {
  std::vector<Pause> pauses;
  const uint32_t bound = QuietBound(rule.belowDecibels);
  EntryTicks ticksOf;
  uint64_t elapsed = 0;     // at the start of frame i
  uint64_t runStart = 0;    // of the quiet run that frame runFirst opened
  uint32_t runFirst = end;  // end while no run is open
  // One step past the last frame closes a run that lasts to the stream's end.
  for (uint32_t i = first; i <= end; ++i) {
    const bool quiet = i < end && levels[i] != kLevelUnknown && levels[i] < bound;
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
