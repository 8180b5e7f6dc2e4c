#pragma once
// The pauses of a stream, found from its frames' levels (analysis/frame_level.h) without decoding:
// runs of frames quieter than a level that last at least a length of playing time.

#include <cstdint>
#include <vector>

#include "analysis/stream_info.h"

struct Pause {
  // On the decoded timeline (analysis/playing_time.h), in ticks: the start of the first frame, the
  // end of the last one, and the point halfway between them.
  uint64_t startTicks, endTicks, middleTicks;
  uint32_t firstFrame, lastFrame;
};

// What makes a pause: frames below belowDecibels (digital silence always is) that last together
// at least minimumTicks. A frame whose level is unknown is never quiet: a damaged frame inside a
// pause breaks it in two.
struct PauseRule {
  double belowDecibels;
  uint64_t minimumTicks;
};

// Every pause among frames first to end - 1 of the table, in order; levels holds a byte for each
// frame of the table. Times count from origin, in ticks after the start of frame first, where the
// decoded timeline starts (TimelineOrigin); a time before it is 0.
std::vector<Pause> FindPauses(const FrameEntry* table, const uint8_t* levels, uint32_t first,
                              uint32_t end, uint64_t origin, PauseRule rule);
