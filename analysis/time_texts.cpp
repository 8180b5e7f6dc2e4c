/*
 * Converts between typed or shown clock times and ticks. Reading gathers the colon-separated
 * fields into whole seconds, checks the fraction apart, and joins both in ticks at the end;
 * writing reduces ticks to milliseconds first and splits those into fields. Overflow while reading
 * sticks at the largest value instead of failing.
 */
#include "analysis/time_texts.h"

#include <cstdio>

#include "analysis/playing_time.h"

namespace {

constexpr size_t kMostFields = 3;            // h:m:s
constexpr uint64_t kMostMinutesOrSeconds = 59;
constexpr size_t kMostFractionDigits = 6;    // a microsecond, some 14 ticks

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// value * factor + add, or UINT64_MAX where it passes 2^64.
uint64_t Saturated(uint64_t value, uint64_t factor, uint64_t add) {
  uint64_t result = 0;
  if (__builtin_mul_overflow(value, factor, &result) ||
      __builtin_add_overflow(result, add, &result)) {
    // The limit holds through later steps: multiplied by 10, 60 or kTicksPerSecond it overflows
    // again.
    return UINT64_MAX;
  }
  return result;
}

}  // namespace

bool ReadTimeText(const std::string& text, uint64_t& ticks, bool fractions) {
  const size_t dot = text.find('.');
  if (!fractions && dot != std::string::npos) return false;
  const size_t wholeEnd = dot == std::string::npos ? text.size() : dot;
  uint64_t seconds = 0;
  uint64_t field = 0;
  size_t fields = 1;
  bool fieldHasDigit = false;
  // The pass at wholeEnd itself closes the last field through the same checks as a colon does.
  for (size_t i = 0; i <= wholeEnd; ++i) {
    if (i < wholeEnd && IsDigit(text[i])) {
      field = Saturated(field, 10, static_cast<uint64_t>(text[i] - '0'));
      fieldHasDigit = true;
      continue;
    }
    if (i < wholeEnd && text[i] != ':') return false;
    // A field ends: one right of a colon holds a digit and at most 59.
    if (fields > 1 && (!fieldHasDigit || field > kMostMinutesOrSeconds)) return false;
    // "1:02:03" runs through 1, 62 and 3723 seconds.
    seconds = Saturated(seconds, 60, field);
    if (i == wholeEnd) break;
    if (++fields > kMostFields) return false;
    field = 0;
    fieldHasDigit = false;
  }
  uint64_t fraction = 0, scale = 1;
  if (dot != std::string::npos) {
    const size_t digits = text.size() - dot - 1;
    if (digits == 0 || digits > kMostFractionDigits) return false;
    for (size_t i = dot + 1; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return false;
      fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
      scale *= 10;
    }
  }
  // Multiplying before dividing keeps the precision, and six digits cannot overflow it: ".5" is 5
  // * 14,112,000 / 10 = 7,056,000 ticks. ticks is written only here, so a refused text leaves the
  // caller's value alone.
  ticks = Saturated(seconds, kTicksPerSecond, fraction * kTicksPerSecond / scale);
  return true;
}

std::string ClockText(uint64_t ticks, ClockForm form) {
  const bool exact = form == ClockForm::Milliseconds;
  // Rounding comes before the split so that it carries: about 59.9996 s becomes 60,000 ms and
  // reads "1:00.000", not a seconds field of 60.
  const uint64_t ms = exact ? Milliseconds(ticks) : ticks / kTicksPerSecond * 1000;
  const auto h = static_cast<unsigned long long>(ms / 3600000);
  const auto m = static_cast<unsigned long long>(ms / 60000 % 60);
  const auto s = static_cast<unsigned long long>(ms / 1000 % 60);
  const auto thousandths = static_cast<unsigned long long>(ms % 1000);
  char text[48];
  if (!exact) {
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", h, m, s);
  } else if (h > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu", h, m, s, thousandths);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", m, s, thousandths);
  }
  return text;
}
