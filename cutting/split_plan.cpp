/*
 * Turns split points given as frame numbers, times, a number of parts or a piece length into frame
 * ranges, and reads times typed as text. The planners by time share one path: starts in ticks are
 * checked for range and order, matched to frames in one walk of the table, and handed to
 * PlanPiecesAtFrames, which alone writes the ranges. Times stay whole ticks until a start is
 * matched to a frame, so no rounding error builds up along the stream.
 */
#include "cutting/split_plan.h"

#include <cstdio>

#include "cutting/playing_time.h"

namespace {

// h:mm:ss.mmm of a time in ticks, for the reasons.
std::string TimeText(uint64_t ticks) {
  // Adding half the divisor rounds to the nearest millisecond: 7,056 ticks give 1 ms, 7,055 give
  // 0.
  const uint64_t ms = (ticks * 1000 + kTicksPerSecond / 2) / kTicksPerSecond;
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu",
                static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60),
                static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

// Each time's frame: one pass over the frames, the times in rising order. A time past the last
// frame's start maps to end.
std::vector<uint32_t> NearestFrames(const FrameEntry* table, uint32_t first, uint32_t end,
                                    const std::vector<uint64_t>& times) {
  std::vector<uint32_t> frames;
  EntryDecoder decoded;
  uint32_t frame = first;
  // This and frame carry over from one time to the next, so the times must rise: the walk never
  // goes back.
  uint64_t startsAt = 0;  // of frame
  for (const uint64_t time : times) {
    while (frame < end) {
      const uint64_t length = FrameTicks(decoded(table[frame]));
      // With 1152 samples at 44,100 Hz a frame lasts 368,640 ticks. A time of 0.5 s, 7,056,000
      // ticks, lies 51,840 into the frame at first + 19, less than half, so that frame is taken.
      if (startsAt + length > time) {
        // time lies in this frame: its start, or the next one's when that is nearer.
        if (time - startsAt >= startsAt + length - time) {
          startsAt += length;
          ++frame;
        }
        break;
      }
      startsAt += length;
      ++frame;
    }
    // This can be end itself, which names no frame, so callers test for it.
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace

uint64_t StreamTicks(const FrameEntry* table, uint32_t first, uint32_t end) {
  EntryDecoder decoded;
  uint64_t ticks = 0;
  for (uint32_t i = first; i < end; ++i) ticks += FrameTicks(decoded(table[i]));
  return ticks;
}

bool PlanPiecesAtFrames(const std::vector<uint32_t>& starts, uint32_t first, uint32_t end,
                        std::vector<PlannedPiece>& pieces, std::string& error) {
  pieces.clear();
  uint32_t begin = first;
  // Each start closes the piece open since begin, and end closes the last: 10 to 100 with starts
  // 40 and 70 gives 10-40, 40-70 and 70-100. No starts give one piece. On failure, pieces keeps
  // the ranges made before the bad start.
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t start = starts[i];
    const std::string which = "start " + std::to_string(i + 1) + " (frame " + std::to_string(start) + ")";
    if (start >= end) {
      error = which + " lies past the last frame, " + std::to_string(end - 1);
      return false;
    }
    if (i == 0 && start <= first) continue;  // the stream's start
    if (start <= begin) {
      error = which + " does not come after the start before it (frame " + std::to_string(begin) + ")";
      return false;
    }
    pieces.push_back({begin, start});
    begin = start;
  }
  pieces.push_back({begin, end});
  return true;
}

namespace {

// PlanPiecesAtTimes for a stream whose playing time its caller has counted already.
bool PlanAtTimes(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t total,
                 const std::vector<uint64_t>& starts, std::vector<PlannedPiece>& pieces,
                 std::string& error) {
  // All starts are tested before any is matched, because NearestFrames relies on their order.
  for (size_t i = 0; i < starts.size(); ++i) {
    const std::string which = "start " + std::to_string(i + 1) + " (" + TimeText(starts[i]) + ")";
    if (starts[i] >= total) {
      error = which + " lies past the end, " + TimeText(total);
      return false;
    }
    if (i > 0 && starts[i] <= starts[i - 1]) {
      error = which + " does not come after the start before it";
      return false;
    }
  }
  const std::vector<uint32_t> frames = NearestFrames(table, first, end, starts);
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint32_t before = i == 0 ? first : frames[i - 1];
    // Only a first start of exactly 0 may land on first; another time rounded down to it would
    // leave an empty first piece.
    if (frames[i] >= end || (frames[i] <= before && !(i == 0 && starts[i] == 0))) {
      error = "start " + std::to_string(i + 1) + " (" + TimeText(starts[i]) +
              ") falls on the frame of the start before it: the piece between would be empty";
      return false;
    }
  }
  return PlanPiecesAtFrames(frames, first, end, pieces, error);
}

}  // namespace

bool PlanPiecesAtTimes(const FrameEntry* table, uint32_t first, uint32_t end,
                       const std::vector<uint64_t>& starts, std::vector<PlannedPiece>& pieces,
                       std::string& error) {
  return PlanAtTimes(table, first, end, StreamTicks(table, first, end), starts, pieces, error);
}

bool PlanParts(const FrameEntry* table, uint32_t first, uint32_t end, uint32_t n,
               std::vector<PlannedPiece>& pieces, std::string& error) {
  // Each piece needs a frame of its own, and n of 0 would divide by zero below.
  if (n == 0 || n > end - first) {
    error = "the stream has " + std::to_string(end - first) + " frames: it cannot be split into " +
            std::to_string(n) + " pieces";
    return false;
  }
  const uint64_t total = StreamTicks(table, first, end);
  std::vector<uint64_t> starts;
  // Equals total * i / n rounded down, without forming that large product: for total 11, n 4 and i
  // 3, 2 * 3 + 3 * 3 / 4 = 8.
  for (uint32_t i = 1; i < n; ++i) starts.push_back(total / n * i + total % n * i / n);
  return PlanAtTimes(table, first, end, total, starts, pieces, error);
}

bool PlanEvery(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t length,
               std::vector<PlannedPiece>& pieces, std::string& error) {
  // A step of 0 would keep the loop below from ending.
  if (length == 0) {
    error = "a piece of no length";
    return false;
  }
  const uint64_t total = StreamTicks(table, first, end);
  std::vector<uint64_t> starts;
  for (uint64_t start = length; start < total; start += length) starts.push_back(start);
  // A last piece shorter than half a frame would hold no frame at all.
  if (!starts.empty() && NearestFrames(table, first, end, {starts.back()}).front() >= end) {
    // The piece before then runs to the end, longer than length by at most half a frame.
    starts.pop_back();
  }
  return PlanAtTimes(table, first, end, total, starts, pieces, error);
}

bool ParseSplitTime(const std::string& text, uint64_t& ticks) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  uint64_t seconds = 0;
  size_t fields = 0;
  size_t at = 0;
  // The test includes size() so that empty text or a trailing colon, as in "1:", yields an empty
  // field and is refused.
  while (at <= whole.size()) {
    size_t colon = whole.find(':', at);
    if (colon == std::string::npos) colon = whole.size();
    const std::string field = whole.substr(at, colon - at);
    // Nine digits at most keep std::stoull within its range, so it cannot throw.
    if (field.empty() || field.size() > 9 || field.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    const uint64_t value = std::stoull(field);
    if (fields > 0 && value >= 60) return false;  // minutes and seconds after the first field
    // "1:02:03" goes 1, 62, 3723.
    seconds = seconds * 60 + value;
    ++fields;
    at = colon + 1;
  }
  if (fields > 3) return false;
  uint64_t fraction = 0, scale = 1;
  if (dot != std::string::npos) {
    const std::string digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    fraction = std::stoull(digits);
    for (size_t i = 0; i < digits.size(); ++i) scale *= 10;
  }
  // scale follows the digit count, so ".05" is 5 / 100, or 705,600 ticks. Multiplying before
  // dividing keeps the fraction from becoming 0.
  ticks = seconds * kTicksPerSecond + fraction * kTicksPerSecond / scale;
  return true;
}
