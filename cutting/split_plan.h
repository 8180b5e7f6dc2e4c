#pragma once
// Where the pieces of a split start, turned into ranges of frames of the table that cover the
// stream's audio frames from first to end - 1 without a gap: the first piece starts at first and
// each piece ends where the next one starts. Times count by each frame's own samples and rate
// (analysis/playing_time.h) from origin, in ticks after the start of frame first: where the
// decoded timeline starts (SkippedSamples), or 0 for the frames' own. A time starts the piece at
// the frame whose start is nearest to it (the later one on a tie); a time of 0 at the stream's.
//
// Every plan is bounded by the stream: no planner holds more starts or pieces than it has frames,
// and a list that asks for more is refused before it is read.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/pauses.h"
#include "analysis/stream_info.h"

struct PlannedPiece {
  uint32_t begin;  // the piece's first frame
  uint32_t end;    // one past its last
  uint64_t startTicks;  // where it was asked to start, after the start of frame first (plans by time)
};

// Pieces starting at the given frames, which must rise and lie inside the stream; a start at or
// before first is the stream's start. False with the reason in `error` (which start, and why).
bool PlanPiecesAtFrames(const std::vector<uint32_t>& starts, uint32_t first, uint32_t end,
                        std::vector<PlannedPiece>& pieces, std::string& error);
// The same for times, in ticks; each must fall inside the stream and after the one before by at
// least a frame. A reason names start i by names[i] as its user gave it ("start 2 (1:30)",
// "line 9: track 02 (INDEX 01 05:00:00)"); without names, as "start 2 (1:30.000)".
bool PlanPiecesAtTimes(const FrameEntry* table, uint32_t first, uint32_t end,
                       const std::vector<uint64_t>& starts, const std::vector<std::string>& names,
                       std::vector<PlannedPiece>& pieces, std::string& error,
                       uint64_t origin = 0);
// n pieces of equal playing time, to a frame.
bool PlanParts(const FrameEntry* table, uint32_t first, uint32_t end, uint32_t n,
               std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin = 0);
// Pieces of the given length, in ticks, the last one shorter; a length shorter than the
// stream's shortest frame is refused, as most of its pieces would hold no frame.
bool PlanEvery(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t length,
               std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin = 0);

// Where in each pause its piece starts.
enum class PausePoint { Start, Middle, End };
// Pieces that start at that point of each pause (times on the decoded timeline, from origin).
// A pause that holds the stream's first or last frame, or starts where the decoded timeline does,
// starts no piece: the piece would hold the leading or trailing quiet alone.
bool PlanAtPauses(const FrameEntry* table, uint32_t first, uint32_t end,
                  const std::vector<Pause>& pauses, PausePoint point,
                  std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin);

// The plan made again from its starts moved to the nearest point of a CUE sheet's grid
// (CueGridTicks) on the decoded timeline, as the sheet's tracks are planned: the plan that the
// sheet reads back to. starts gets the points, 0 for the first piece; a start that comes to 0
// is the stream's, and makes no piece of its own. A plan by frames
// (byFrames) starts each piece at the start of its first frame; one by times at its time.
bool PlanOnCueGrid(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t origin,
                   bool byFrames, std::vector<PlannedPiece>& pieces, std::vector<uint64_t>& starts,
                   std::string& error);

// The items of a comma-separated list of starts ("100,200"): frame numbers, or times as
// ReadTimeText reads them with the names a reason gives them ("start 2 (1:30)", as typed).
// A list of more items than the stream has frames is refused before any item is read.
bool ReadFrameNumbers(const std::string& list, uint32_t first, uint32_t end,
                      std::vector<uint32_t>& frames, std::string& error);
bool ReadTimeList(const std::string& list, uint32_t first, uint32_t end,
                  std::vector<uint64_t>& ticks, std::vector<std::string>& names,
                  std::string& error);
// How many items a list holds; false with the reason for an empty one ("100,", "1,,2", "").
bool CountListItems(const std::string& list, size_t& count, std::string& error);
