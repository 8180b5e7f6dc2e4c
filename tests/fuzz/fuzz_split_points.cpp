// split's points (--at frames, --at times, --every, --parts) on any texts and streams, through the
// routines split reads and plans them with. The input: the way (1 byte), the frames (2 bytes),
// the first audio frame (1 byte), the stream's mix of frame kinds (4 bytes, MixedStream), then
// the text.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cutting/playing_time.h"
#include "cutting/split_plan.h"
#include "tests/fuzz/plan_check.h"

namespace {

constexpr size_t kHead = 8;

// The time a text gives, read the plain way in 128 bits and held to 64: digits in at most three
// fields at colons, fields right of a colon below 60, each of 1 to 9 digits, then an optional
// fraction of 1 to 6 digits.
bool PlainTicks(const std::string& text, uint64_t& ticks) {
  unsigned __int128 seconds = 0, field = 0, fraction = 0, scale = 1;
  size_t fields = 1, digits = 0, fractionDigits = 0;
  bool inFraction = false;
  for (const char c : text) {
    if (inFraction) {
      if (c < '0' || c > '9' || ++fractionDigits > 6) return false;
      fraction = fraction * 10 + static_cast<unsigned>(c - '0');
      scale *= 10;
    } else if (c == ':' || c == '.') {
      if (digits == 0 || digits > 9 || (fields > 1 && field >= 60)) return false;
      seconds = seconds * 60 + field;
      field = 0;
      digits = 0;
      if (c == '.') inFraction = true;
      else if (++fields > 3) return false;
    } else if (c >= '0' && c <= '9') {
      field = field * 10 + static_cast<unsigned>(c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  if (inFraction) {
    if (fractionDigits == 0) return false;
  } else {
    if (digits == 0 || digits > 9 || (fields > 1 && field >= 60)) return false;
    seconds = seconds * 60 + field;
  }
  const unsigned __int128 exact = seconds * kTicksPerSecond + fraction * kTicksPerSecond / scale;
  ticks = exact > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(exact);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  const uint8_t way = data[0] % 4;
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
    planned = ReadFrameNumbers(text, first, count, frames, error) &&
              PlanPiecesAtFrames(frames, first, count, pieces, error);
  } else if (way == 1) {
    std::vector<uint64_t> ticks;
    std::vector<std::string> names;
    planned = ReadTimeList(text, first, count, ticks, names, error);
    if (planned) Require(names.size() == ticks.size(), "every start read has its name");
    planned = planned && PlanPiecesAtTimes(table.data(), first, count, ticks, names, pieces, error);
    if (planned) {
      Require(pieces.size() == ticks.size() + (ticks.front() == 0 ? 0 : 1),
              "a piece a start, and one for the stream's start unless a start is 0");
    }
  } else if (way == 2) {
    uint64_t length = 0, plain = 0;
    const bool read = ParseSplitTime(text, length);
    Require(read == PlainTicks(text, plain), "a time is read exactly when its plain reading succeeds");
    if (!read) return 0;
    Require(length == plain, "a time gives its plain value, or the most ticks when it is too long");
    planned = PlanEvery(table.data(), first, count, length, pieces, error);
  } else {
    uint32_t parts = 0;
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
