// The range readers on any texts and streams. The input: the frames (2 bytes), the first audio
// frame (1 byte), the stream's mix of frame kinds (4 bytes, MixedStream), then the Begin text, a
// NUL, the End text; each text is cut to the 255 characters a box gives.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "cutting/cut_range.h"
#include "tests/fuzz/plan_check.h"

namespace {

constexpr size_t kHead = 7;

// A text as the box holds it: up to its first NUL, at most 255 characters.
std::string BoxText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  return text.substr(0, 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  const uint32_t count = (static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8) % 8192;
  const uint32_t first = count == 0 ? 0 : data[2] % 2;
  uint32_t pattern;
  std::memcpy(&pattern, data + 3, 4);
  const uint8_t* texts = data + kHead;
  const size_t textsSize = size - kHead;
  const void* separator = std::memchr(texts, '\0', textsSize);
  const size_t beginSize = separator ? static_cast<const uint8_t*>(separator) - texts : textsSize;
  const std::string begin = BoxText(texts, beginSize);
  const std::string end = separator ? BoxText(texts + beginSize + 1, textsSize - beginSize - 1) : "";
  const std::vector<FrameEntry> table = MixedStream(count, pattern);

  uint64_t beginTicks = 0, endTicks = 0;
  bool timesRead = true;
  for (const auto& [text, ticks] : {std::pair{&begin, &beginTicks}, std::pair{&end, &endTicks}}) {
    uint64_t plain = 0;
    const bool read = ReadTimeText(*text, *ticks);
    Require(read == PlainTicks(*text, plain), "a time text is read exactly when its plain reading succeeds");
    if (read) Require(*ticks == plain, "a time text gives its plain value");
    timesRead = timesRead && read;
  }

  uint32_t low = 0, high = 0;
  if (ReadFrameRange(begin.c_str(), end.c_str(), count, low, high)) {
    Require(low < high && high <= count, "a frame range lies in the file");
  }
  low = high = 0;
  if (ReadTimeRange(begin.c_str(), end.c_str(), true, table.data(), first, count, low, high)) {
    Require(timesRead, "a time range is read from two times");
    Require(first <= low && low < high && high <= count, "a time range lies in the file's audio");
    Require(endTicks <= PlayingTicks(table.data(), first, count), "no end lies past the playing time");
    Require(FramesAtTimes(table.data(), first, count, {beginTicks, endTicks}) ==
                std::vector<uint32_t>{low, high},
            "each time names its nearest frame");
  }
  return 0;
}
