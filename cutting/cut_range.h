#pragma once
// The range to cut, typed into the Begin and End boxes as frame numbers or as times, turned into
// frame numbers of the loaded file: begin is the first frame copied, end one past the last. The
// texts are those the boxes held when the cut started, at most 255 characters each.

#include <cstdint>

// Every character is a digit 0 to 9; the empty text counts as digits only.
bool IsDigitsOnly(const char* line);
// Seconds, from "90", "1:30" or "1:2:3"; the empty text is 0 seconds. False for a text that
// cannot be read as a time, and for a number, a field or a total of 2^32 or more. Works on the
// caller's buffer, which it may cut at its colons.
bool ParseTimeText(char* line, uint32_t& seconds);
// True when the texts give a range with begin < end <= frameCount.
bool ReadFrameRange(const char* beginText, const char* endText, uint32_t frameCount,
                    uint32_t& begin, uint32_t& end);
bool ReadTimeRange(const char* beginText, const char* endText, uint32_t frameCount,
                   uint32_t durationSeconds, uint32_t& begin, uint32_t& end);
