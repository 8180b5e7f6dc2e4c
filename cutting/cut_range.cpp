#include "cutting/cut_range.h"

#include <cstring>

#include "res/resource_ids.h"
#include "ui/app_record.h"

namespace {

constexpr uint32_t kLineSize = 256;  // at most 255 characters of a box are read
constexpr uint32_t kMaxTimeFields = 3;
constexpr uint64_t kMaxMinutesOrSeconds = 59;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits as its value modulo 2^32.
uint32_t DigitsValue(const char* digits) {
  uint32_t value = 0;
  for (const char* c = digits; *c != '\0'; ++c) value = value * 10 + static_cast<uint32_t>(*c - '0');
  return value;
}

// Whether a run of digits stands for more than limit, however long it is.
bool ExceedsLimit(const char* digits, uint64_t limit) {
  uint64_t value = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    if (value > limit) return true;
  }
  return false;
}

void FetchLine(const AppRecord& app, int controlId, char (&line)[kLineSize]) {
  const uint32_t length = ReadEditLine(GetDialogItem(app.dialogWindow, controlId), line, kLineSize);
  line[length < kLineSize ? length : kLineSize - 1] = '\0';
}

bool InRange(uint32_t begin, uint32_t end, uint32_t frameCount) {
  return begin < end && end <= frameCount;
}

// frameCount x seconds / durationSeconds in 64 bits; false when the quotient does not fit a
// frame number, which no range of the file can then reach.
bool SecondsToFrame(const StreamInfo& info, uint32_t seconds, uint32_t& frame) {
  const uint64_t quotient = static_cast<uint64_t>(info.frameCount) * seconds / info.durationSeconds;
  if (quotient > UINT32_MAX) return false;
  frame = static_cast<uint32_t>(quotient);
  return true;
}

}  // namespace

bool IsDigitsOnly(const char* line) {
  for (const char* c = line; *c != '\0'; ++c) {
    if (!IsDigit(*c)) return false;
  }
  return true;
}

uint32_t ParseTimeText(char* line) {
  if (IsDigitsOnly(line)) return DigitsValue(line);
  // Two or three fields of digits, cut apart at the colons; the rightmost counts seconds.
  char* fields[kMaxTimeFields];
  uint32_t fieldCount = 0;
  fields[fieldCount++] = line;
  for (char* c = line; *c != '\0'; ++c) {
    if (*c == ':') {
      if (fieldCount == kMaxTimeFields) return 0;
      *c = '\0';
      fields[fieldCount++] = c + 1;
    } else if (!IsDigit(*c)) {
      return 0;
    }
  }
  // Every field right of a colon holds a digit and at most 59; the leftmost may be empty.
  for (uint32_t i = 1; i < fieldCount; ++i) {
    if (*fields[i] == '\0' || ExceedsLimit(fields[i], kMaxMinutesOrSeconds)) return 0;
  }
  uint32_t seconds = 0;
  for (uint32_t i = 0; i < fieldCount; ++i) seconds = seconds * 60 + DigitsValue(fields[i]);
  return seconds;
}

bool ReadFrameRange(const AppRecord& app, uint32_t& begin, uint32_t& end) {
  char line[kLineSize];
  FetchLine(app, IDC_BEGIN, line);
  if (!IsDigitsOnly(line)) return false;
  begin = DigitsValue(line);
  FetchLine(app, IDC_END, line);
  if (!IsDigitsOnly(line)) return false;
  end = DigitsValue(line);
  return InRange(begin, end, app.streamInfo.frameCount);
}

bool ReadTimeRange(const AppRecord& app, uint32_t& begin, uint32_t& end) {
  char line[kLineSize];
  FetchLine(app, IDC_BEGIN, line);
  const uint32_t beginSeconds = ParseTimeText(line);
  FetchLine(app, IDC_END, line);
  const uint32_t endSeconds = ParseTimeText(line);
  const StreamInfo& info = app.streamInfo;
  if (info.durationSeconds == 0) return false;
  if (!SecondsToFrame(info, beginSeconds, begin) || !SecondsToFrame(info, endSeconds, end)) {
    return false;
  }
  return InRange(begin, end, info.frameCount);
}
