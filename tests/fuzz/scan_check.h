#pragma once
// The scan of a file through the real file layer, and what every scan must hold to: the table's
// invariants, and agreement with the step-by-step transcription of the scan.

#include <cstdint>
#include <vector>

#include "analysis/stream_info.h"
#include "tests/fuzz/memory_file.h"

struct CheckedScan {
  const char* text;
  StreamInfo info;
  FrameEntry* table;  // malloc'd, frameCount entries, on "Done"; else null
};

// Scans bytes (already in file) and aborts on any broken rule.
CheckedScan ScanAndCheck(const MemoryFile& file, const std::vector<uint8_t>& bytes);
// Aborts with the message when the condition fails; the fuzzer keeps the input.
void Require(bool condition, const char* what);
