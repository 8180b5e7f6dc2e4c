#include "cutting/cut_range.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kLineSize = 256;  // at most 255 characters of a box are read
constexpr uint32_t kMaxTimeFields = 3;
constexpr uint64_t kMaxMinutesOrSeconds = 59;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits as its value; false when the value is 2^32 or more, however long the run is:
// a number is never taken modulo 2^32.
bool DigitsValue(const char* digits, uint32_t& value) {
  uint64_t total = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    total = total * 10 + static_cast<uint64_t>(*c - '0');
    if (total > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(total);
  return true;
}

// A number typed in frame mode: digits only, the empty text being 0.
bool ReadFrameNumber(const char* text, uint32_t& frame) {
  return IsDigitsOnly(text) && DigitsValue(text, frame);
}

bool InRange(uint32_t begin, uint32_t end, uint32_t frameCount) {
  return begin < end && end <= frameCount;
}

// frameCount x seconds / durationSeconds in 64 bits; false when the quotient does not fit a
// frame number, which no range of the file can then reach.
bool SecondsToFrame(uint32_t frameCount, uint32_t durationSeconds, uint32_t seconds,
                    uint32_t& frame) {
  const uint64_t quotient = static_cast<uint64_t>(frameCount) * seconds / durationSeconds;
  if (quotient > UINT32_MAX) return false;
  frame = static_cast<uint32_t>(quotient);
  return true;
}

// A box's text as the reader's own buffer, which ParseTimeText may cut at its colons.
bool ReadTime(const char* text, uint32_t& seconds) {
  char line[kLineSize];
  std::snprintf(line, sizeof line, "%s", text);
  return ParseTimeText(line, seconds);
}

}  // namespace

bool IsDigitsOnly(const char* line) {
  for (const char* c = line; *c != '\0'; ++c) {
    if (!IsDigit(*c)) return false;
  }
  return true;
}

bool ParseTimeText(char* line, uint32_t& seconds) {
  if (IsDigitsOnly(line)) return DigitsValue(line, seconds);
  // Two or three fields of digits, cut apart at the colons; the rightmost counts seconds.
  char* fields[kMaxTimeFields];
  uint32_t fieldCount = 0;
  fields[fieldCount++] = line;
  for (char* c = line; *c != '\0'; ++c) {
    if (*c == ':') {
      if (fieldCount == kMaxTimeFields) return false;
      *c = '\0';
      fields[fieldCount++] = c + 1;
    } else if (!IsDigit(*c)) {
      return false;
    }
  }
  // Every field right of a colon holds a digit and at most 59; the leftmost may be empty.
  uint64_t total = 0;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    uint32_t value = 0;
    if (!DigitsValue(fields[i], value)) return false;
    if (i > 0 && (*fields[i] == '\0' || value > kMaxMinutesOrSeconds)) return false;
    total = total * 60 + value;
  }
  if (total > UINT32_MAX) return false;
  seconds = static_cast<uint32_t>(total);
  return true;
}

bool ReadFrameRange(const char* beginText, const char* endText, uint32_t frameCount,
                    uint32_t& begin, uint32_t& end) {
  if (!ReadFrameNumber(beginText, begin)) return false;
  if (!ReadFrameNumber(endText, end)) return false;
  return InRange(begin, end, frameCount);
}

bool ReadTimeRange(const char* beginText, const char* endText, uint32_t frameCount,
                   uint32_t durationSeconds, uint32_t& begin, uint32_t& end) {
  // A text that cannot be read refuses the range rather than counting as 0 seconds, which would
  // silently cut from the first frame.
  uint32_t beginSeconds = 0, endSeconds = 0;
  if (!ReadTime(beginText, beginSeconds) || !ReadTime(endText, endSeconds)) return false;
  if (durationSeconds == 0) return false;
  if (!SecondsToFrame(frameCount, durationSeconds, beginSeconds, begin) ||
      !SecondsToFrame(frameCount, durationSeconds, endSeconds, end)) {
    return false;
  }
  return InRange(begin, end, frameCount);
}
