#pragma once
// The range to cut, typed into the Begin and End boxes as frame numbers or as times, turned into
// frame numbers of the loaded file: begin is the first frame copied, end one past the last.

#include <cstdint>

struct AppRecord;

// Every character is a digit 0 to 9; the empty text counts as digits only.
bool IsDigitsOnly(const char* line);
// Seconds, from "90", "1:30" or "1:2:3"; text it cannot read counts 0. Works on the caller's
// buffer, which it may cut at its colons.
uint32_t ParseTimeText(char* line);
// The readers take the texts from the boxes of the record's dialog and test the range against
// the record's frame count: true when begin < end <= frameCount.
bool ReadFrameRange(const AppRecord& app, uint32_t& begin, uint32_t& end);
bool ReadTimeRange(const AppRecord& app, uint32_t& begin, uint32_t& end);
