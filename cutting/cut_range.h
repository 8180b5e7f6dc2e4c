#pragma once
// The range to cut, typed into the Begin and End boxes as frame numbers or as times, turned into
// frame numbers of the loaded file: begin is the first frame copied, end one past the last. The
// texts are those the boxes held when the cut started, at most 255 characters each.

#include <cstdint>

#include "analysis/stream_info.h"

// Every character is a digit 0 to 9; the empty text counts as digits only.
bool IsDigitsOnly(const char* line);
// True when the texts give a range with begin < end <= frameCount.
bool ReadFrameRange(const char* beginText, const char* endText, uint32_t frameCount,
                    uint32_t& begin, uint32_t& end);
// Times as ReadTimeText reads them (analysis/time_texts.h), on the timeline that starts origin
// ticks after the start of the first audio frame, first (analysis/playing_time.h): each becomes
// the frame whose start is nearest to it, the later one on a tie (FramesAtTimes), and a begin of
// 0 the frame first, so it leaves the header frame before first out. An end may be the stream's
// whole playing time after origin, and no later. The window's Time mode reads whole seconds
// (fractions false); the command line's times may have fractions of a second.
bool ReadTimeRange(const char* beginText, const char* endText, bool fractions,
                   const FrameEntry* table, uint32_t first, uint32_t frameCount, uint32_t& begin,
                   uint32_t& end, uint64_t origin = 0);
