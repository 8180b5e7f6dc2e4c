#pragma once
// Times as people type and read them, in ticks (analysis/playing_time.h).

#include <cstdint>
#include <string>

// A time as the Time mode of the window and the command line read it: whole seconds ("90"),
// m:s ("1:30") or h:m:s ("1:02:03"), each with a fraction of a second if wanted (".5", ".250",
// at most six digits). Fields right of a colon hold a digit and at most 59; the leftmost may be
// empty, and so may the whole text, which is 0. A time too long to count in ticks (beyond some
// 41,000 years) comes out as UINT64_MAX, past the end of any stream, never as the remainder of a
// product that wrapped. False for anything else. Without fractions, the window's own Time mode:
// whole seconds only, and a text with a fraction is no time there.
bool ReadTimeText(const std::string& text, uint64_t& ticks, bool fractions = true);

// What a reason says a time text is.
constexpr const char* kTimeTextForm = "seconds, m:ss or h:mm:ss, with a fraction if wanted";
// The same for the window's Time mode.
constexpr const char* kWholeTimeTextForm = "whole seconds, m:ss or h:mm:ss";

enum class ClockForm {
  Milliseconds,  // "1:05.250", "1:01:05.250" from an hour on: rounded to the millisecond
  WholeSeconds,  // "00:01:05", as the window shows a duration: the seconds rounded down
};
std::string ClockText(uint64_t ticks, ClockForm form);
