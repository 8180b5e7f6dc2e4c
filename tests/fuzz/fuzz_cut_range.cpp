// The range readers on any texts and counts. The input: frameCount (4 bytes), durationSeconds
// (4 bytes), then the Begin text, a NUL, the End text; each text is cut to the 255 characters a
// box gives.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cutting/cut_range.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

uint32_t Word(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// A text as the box holds it: up to its first NUL, at most 255 characters.
std::string BoxText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  return text.substr(0, 255);
}

// The time a text gives, read the plain way: digits, or two or three fields of digits at colons,
// fields right of a colon 1 or more digits and at most 59.
bool PlainTime(const std::string& text, uint64_t& seconds) {
  uint64_t total = 0;
  uint64_t field = 0;
  size_t fields = 1, digits = 0;
  for (char c : text) {
    if (c == ':') {
      if (fields > 1 && (digits == 0 || field > 59)) return false;
      if (++fields > 3) return false;
      total = total * 60 + field;
      field = 0;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      field = field * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (field > UINT32_MAX) return false;
    } else {
      return false;
    }
  }
  if (fields > 1 && (digits == 0 || field > 59)) return false;
  total = total * 60 + field;
  if (total > UINT32_MAX) return false;
  seconds = total;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint32_t frameCount = Word(data);
  const uint32_t durationSeconds = Word(data + 4);
  const uint8_t* texts = data + 8;
  const size_t textsSize = size - 8;
  const void* separator = std::memchr(texts, '\0', textsSize);
  const size_t beginSize = separator ? static_cast<const uint8_t*>(separator) - texts : textsSize;
  const std::string begin = BoxText(texts, beginSize);
  const std::string end = separator ? BoxText(texts + beginSize + 1, textsSize - beginSize - 1) : "";

  for (const std::string& text : {begin, end}) {
    char line[256];
    std::snprintf(line, sizeof line, "%s", text.c_str());
    uint32_t seconds = 12345;
    const bool read = ParseTimeText(line, seconds);
    uint64_t plain = 0;
    const bool plainRead = PlainTime(text, plain);
    Require(read == plainRead, "a time text is read exactly when its plain reading succeeds");
    if (read) Require(seconds == plain, "a time text gives its plain value");
  }

  uint32_t first = 0, last = 0;
  if (ReadFrameRange(begin.c_str(), end.c_str(), frameCount, first, last)) {
    Require(first < last && last <= frameCount, "a frame range lies in the file");
  }
  first = last = 0;
  if (ReadTimeRange(begin.c_str(), end.c_str(), frameCount, durationSeconds, first, last)) {
    Require(first < last && last <= frameCount, "a time range lies in the file");
    Require(durationSeconds > 0, "a file of no seconds has no time range");
  }
  return 0;
}
