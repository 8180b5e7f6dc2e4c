#pragma once
// Where the pieces of a split start, turned into ranges of frames of the table that cover the
// stream's audio frames from first to end - 1 without a gap: the first piece starts at first and
// each piece ends where the next one starts. Times count from the start of frame first, by each
// frame's own samples and rate (cutting/playing_time.h), and a time starts the piece at the frame
// whose start is nearest to it (the later one on a tie).

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"

struct PlannedPiece {
  uint32_t begin;  // the piece's first frame
  uint32_t end;    // one past its last
};

// Pieces starting at the given frames, which must rise and lie inside the stream; a start at or
// before first is the stream's start. False with the reason in `error` (which start, and why).
bool PlanPiecesAtFrames(const std::vector<uint32_t>& starts, uint32_t first, uint32_t end,
                        std::vector<PlannedPiece>& pieces, std::string& error);
// The same for times, in ticks; each must fall inside the stream and after the one before by at
// least a frame.
bool PlanPiecesAtTimes(const FrameEntry* table, uint32_t first, uint32_t end,
                       const std::vector<uint64_t>& starts, std::vector<PlannedPiece>& pieces,
                       std::string& error);
// n pieces of equal playing time, to a frame.
bool PlanParts(const FrameEntry* table, uint32_t first, uint32_t end, uint32_t n,
               std::vector<PlannedPiece>& pieces, std::string& error);
// Pieces of the given length, in ticks, the last one shorter.
bool PlanEvery(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t length,
               std::vector<PlannedPiece>& pieces, std::string& error);

// The stream's playing time in ticks, from frame first to end - 1.
uint64_t StreamTicks(const FrameEntry* table, uint32_t first, uint32_t end);

// A time of a split as a user types it: seconds, m:ss or h:mm:ss, each with an optional fraction
// of a second (".5", ".250"), in ticks. False for anything else.
bool ParseSplitTime(const std::string& text, uint64_t& ticks);
