#pragma once
// What every split plan must be, whatever its points: pieces that follow each other without a
// gap from the first frame to the end, none empty, no more of them than frames. The fuzzers of
// the split's points and of the CUE sheet share it, and the stream they plan on.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "cutting/split_plan.h"
#include "tests/fuzz/scan_check.h"  // Require

// The plan that a planner gave, or the reason it refused one.
void CheckPlan(bool planned, const std::vector<PlannedPiece>& pieces, uint32_t first, uint32_t end,
               const std::string& error);

// The ticks a time text gives, read the plain way in 128 bits and held to 64: at most three
// fields of digits at colons, the leftmost possibly empty, those right of a colon 1 digit or more
// and below 60, then an optional fraction of 1 to 6 digits. ReadTimeText must agree.
bool PlainTicks(const std::string& text, uint64_t& ticks);

// A stream of count frames whose kinds follow the bits of pattern, two bits a frame: MPEG-1
// Layer III at 44.1 kHz (26.1 ms), Layer I at 48 kHz (8 ms), MPEG-2.5 Layer III at 8 kHz (72 ms),
// and the first kind again. Pattern 0 is a plain constant stream.
std::vector<FrameEntry> MixedStream(uint32_t count, uint32_t pattern);
