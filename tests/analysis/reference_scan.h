#pragma once
// The scan written out step by step over bytes in memory: one byte or one frame at a time, no
// buffer, no shortcut, its own header tables. It is the yardstick that the real scan is compared
// with on many streams; it favours being plainly right over being fast.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"

namespace reference {

struct ScanResult {
  std::string text;                 // the result text
  StreamInfo info{};                // all of it on "Done"; else only the two stream start flags
  std::vector<FrameEntry> table;    // on "Done"
  std::vector<uint8_t> levels;      // on "Done": a level for each entry of the table
  std::vector<uint32_t> positions;  // every read position reported, in order
};

// stopAt: the number of the report (counted from 1) at which a stop is asked for; 0 for none.
ScanResult Scan(const std::vector<uint8_t>& file, size_t stopAt = 0);

}  // namespace reference
