#include "cutting/cut_range.h"

#include <vector>

#include "analysis/playing_time.h"
#include "analysis/time_texts.h"

namespace {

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

}  // namespace

bool IsDigitsOnly(const char* line) {
  for (const char* c = line; *c != '\0'; ++c) {
    if (!IsDigit(*c)) return false;
  }
  return true;
}

bool ReadFrameRange(const char* beginText, const char* endText, uint32_t frameCount,
                    uint32_t& begin, uint32_t& end) {
  if (!ReadFrameNumber(beginText, begin)) return false;
  if (!ReadFrameNumber(endText, end)) return false;
  return InRange(begin, end, frameCount);
}

bool ReadTimeRange(const char* beginText, const char* endText, bool fractions,
                   const FrameEntry* table, uint32_t first, uint32_t frameCount, uint32_t& begin,
                   uint32_t& end, uint64_t origin) {
  // A text that cannot be read refuses the range rather than counting as 0 seconds, which would
  // silently cut from the first frame.
  uint64_t beginTicks = 0, endTicks = 0;
  if (!ReadTimeText(beginText, beginTicks, fractions) ||
      !ReadTimeText(endText, endTicks, fractions)) {
    return false;
  }
  if (first > frameCount) return false;
  const uint64_t total = PlayingTicks(table, first, frameCount);
  if (total < origin || endTicks > total - origin) return false;
  if (beginTicks >= endTicks) return false;
  const std::vector<uint32_t> frames =
      FramesAtTimes(table, first, frameCount, {beginTicks + origin, endTicks + origin});
  begin = beginTicks == 0 ? first : frames[0];
  end = frames[1];
  return InRange(begin, end, frameCount);
}
