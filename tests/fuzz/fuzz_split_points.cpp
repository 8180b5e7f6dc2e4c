// split's points (--at frames, --at times, --every, --parts) on any texts and streams, through the
// routines split reads and plans them with. The input: the way (1 byte), the frames (2 bytes),
// the first audio frame (1 byte), the stream's mix of frame kinds (4 bytes, MixedStream), then
// the text.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/time_texts.h"
#include "cutting/split_plan.h"
#include "tests/fuzz/plan_check.h"

namespace {

// One byte for the way, two for the frames, one for the first frame and four for the pattern: 8.
constexpr size_t kHead = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  const uint8_t way = data[0] % 4;
  // The + 1 keeps count in 1 to 8192, so the modulo below never divides by zero and leaves first
  // under count. Bytes FF FF give 65535 % 8192 + 1 = 8192.
  const uint32_t count = (static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8) % 8192 + 1;
  const uint32_t first = data[3] % count;
  uint32_t pattern;
  std::memcpy(&pattern, data + 4, 4);
  const std::string text(reinterpret_cast<const char*>(data + kHead), size - kHead);
  const std::vector<FrameEntry> table = MixedStream(count, pattern);

  std::vector<PlannedPiece> pieces;
  std::string error;
  bool planned = false;
  if (way == 0) {
    std::vector<uint32_t> frames;
    // A text that isn't read never reaches the planner.
    planned = ReadFrameNumbers(text, first, count, frames, error) &&
              PlanPiecesAtFrames(frames, first, count, pieces, error);
  } else if (way == 1) {
    std::vector<uint64_t> ticks;
    std::vector<std::string> names;
    planned = ReadTimeList(text, first, count, ticks, names, error);
    if (planned) Require(names.size() == ticks.size(), "every start read has its name");
    planned = planned && PlanPiecesAtTimes(table.data(), first, count, ticks, names, pieces, error);
    if (planned) {
      // Starts at 5 s and 9 s make three pieces, the extra one running up to 5 s; starts at 0 and
      // 9 s make two.
      Require(pieces.size() == ticks.size() + (ticks.front() == 0 ? 0 : 1),
              "a piece a start, and one for the stream's start unless a start is 0");
    }
  } else if (way == 2) {
    uint64_t length = 0, plain = 0;
    const bool read = ReadTimeText(text, length);
    Require(read == PlainTicks(text, plain), "a time is read exactly when its plain reading succeeds");
    // ReadTimeText gives no reason and CheckPlan demands one for a refusal, so an unread text
    // leaves here.
    if (!read) return 0;
    Require(length == plain, "a time gives its plain value, or the most ticks when it is too long");
    planned = PlanEvery(table.data(), first, count, length, pieces, error);
  } else {
    uint32_t parts = 0;
    // Length and emptiness are tested before stoull, which would throw on no digits or on
    // overflow; 10 digits fit 64 bits. 4294967296 passes the length test but exceeds UINT32_MAX,
    // so the cast below loses nothing.
    if (text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos ||
        text.empty() || std::stoull(text) > UINT32_MAX) {
      return 0;
    }
    parts = static_cast<uint32_t>(std::stoull(text));
    planned = PlanParts(table.data(), first, count, parts, pieces, error);
    if (planned) Require(pieces.size() == parts, "--parts makes that many pieces");
  }
  CheckPlan(planned, pieces, first, count, error);
  return 0;
}
