#include "cutting/split_plan.h"

#include <algorithm>

#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "cutting/cue_sheet.h"

namespace {

// The frames a plan has to share out; none when the bounds are the wrong way round.
uint32_t FrameCount(uint32_t first, uint32_t end) { return end > first ? end - first : 0; }

// Every piece needs a frame of its own, and the first one starts with the stream: more starts
// than frames can make no plan, and are refused before anything is held for them.
bool StartsFit(size_t count, uint32_t first, uint32_t end, std::string& error) {
  const uint32_t frames = FrameCount(first, end);
  if (frames == 0) {
    error = "the stream has no audio frame to split";
    return false;
  }
  if (count <= frames) return true;
  error = std::to_string(count) + " starts for a stream of " + std::to_string(frames) +
          " frames: every piece needs a frame of its own";
  return false;
}

// The item of a list that begins at `at`; `at` moves past the comma behind it.
std::string NextItem(const std::string& list, size_t& at) {
  size_t end = list.find(',', at);
  if (end == std::string::npos) end = list.size();
  const std::string item = list.substr(at, end - at);
  at = end + 1;
  return item;
}

// How a reason names start i: as its caller's user gave it, else by its number and time.
std::string StartName(const std::vector<std::string>& names, size_t i, uint64_t ticks) {
  if (i < names.size()) return names[i];
  return "start " + std::to_string(i + 1) + " (" + ClockText(ticks, ClockForm::Milliseconds) + ")";
}

}  // namespace

bool PlanPiecesAtFrames(const std::vector<uint32_t>& starts, uint32_t first, uint32_t end,
                        std::vector<PlannedPiece>& pieces, std::string& error) {
  pieces.clear();
  if (!StartsFit(starts.size(), first, end, error)) return false;
  uint32_t begin = first;
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t start = starts[i];
    const auto which = [&] {
      return "start " + std::to_string(i + 1) + " (frame " + std::to_string(start) + ")";
    };
    if (start >= end) {
      error = which() + " lies past the last frame, " + std::to_string(end - 1);
      return false;
    }
    if (i == 0 && start <= first) continue;  // the stream's start
    if (start <= begin) {
      error = which() + " does not come after the start before it (frame " + std::to_string(begin) + ")";
      return false;
    }
    pieces.push_back({begin, start, 0});
    begin = start;
  }
  pieces.push_back({begin, end, 0});
  return true;
}

namespace {

// PlanPiecesAtTimes for a stream whose playing time its caller has counted already, from origin.
bool PlanAtTimes(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t total,
                 uint64_t origin, const std::vector<uint64_t>& starts,
                 const std::vector<std::string>& names, std::vector<PlannedPiece>& pieces,
                 std::string& error) {
  pieces.clear();
  if (!StartsFit(starts.size(), first, end, error)) return false;
  const uint64_t length = total > origin ? total - origin : 0;
  std::vector<uint64_t> shifted;  // on the frames' timeline
  shifted.reserve(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    if (starts[i] >= length) {
      error = StartName(names, i, starts[i]) + " lies past the end, " +
              ClockText(length, ClockForm::Milliseconds);
      return false;
    }
    if (i > 0 && starts[i] <= starts[i - 1]) {
      error = StartName(names, i, starts[i]) + " does not come after the start before it";
      return false;
    }
    shifted.push_back(starts[i] + origin);
  }
  std::vector<uint32_t> frames = FramesAtTimes(table, first, end, shifted);
  // A start of 0 is the stream's, however far into its first frame the decoded timeline begins.
  if (!starts.empty() && starts[0] == 0) frames[0] = first;
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint32_t before = i == 0 ? first : frames[i - 1];
    if (frames[i] >= end || (frames[i] <= before && !(i == 0 && starts[i] == 0))) {
      error = StartName(names, i, starts[i]) +
              " falls on the frame of the start before it: the piece between would be empty";
      return false;
    }
  }
  if (!PlanPiecesAtFrames(frames, first, end, pieces, error)) return false;
  // Piece 0 starts with the stream; the others each at its start, a first start of 0 left out.
  const size_t skipped = starts.size() + 1 - pieces.size();
  pieces[0].startTicks = origin;
  for (size_t i = skipped; i < starts.size(); ++i) pieces[i + 1 - skipped].startTicks = shifted[i];
  return true;
}

}  // namespace

bool PlanPiecesAtTimes(const FrameEntry* table, uint32_t first, uint32_t end,
                       const std::vector<uint64_t>& starts, const std::vector<std::string>& names,
                       std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin) {
  return PlanAtTimes(table, first, end, PlayingTicks(table, first, end), origin, starts, names,
                     pieces, error);
}

bool PlanParts(const FrameEntry* table, uint32_t first, uint32_t end, uint32_t n,
               std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin) {
  pieces.clear();
  const uint32_t frames = FrameCount(first, end);
  if (n == 0 || n > frames) {
    error = "the stream has " + std::to_string(frames) + " frames: it cannot be split into " +
            std::to_string(n) + " pieces";
    return false;
  }
  const uint64_t total = PlayingTicks(table, first, end);
  const uint64_t length = total > origin ? total - origin : 0;
  std::vector<uint64_t> starts;
  starts.reserve(n - 1);
  // total / n * i + total % n * i / n is total * i / n without its product: total % n and i
  // are below 2^32.
  for (uint32_t i = 1; i < n; ++i) starts.push_back(length / n * i + length % n * i / n);
  return PlanAtTimes(table, first, end, total, origin, starts, {}, pieces, error);
}

bool PlanEvery(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t length,
               std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin) {
  pieces.clear();
  if (!StartsFit(0, first, end, error)) return false;
  // A length of at least the shortest frame makes no more pieces than the stream has frames.
  EntryTicks ticksOf;
  uint64_t total = 0, shortest = UINT64_MAX;
  for (uint32_t i = first; i < end; ++i) {
    const uint64_t ticks = ticksOf(table[i]);
    total += ticks;
    shortest = std::min(shortest, ticks);
  }
  if (length < shortest) {
    error = "a piece shorter than a frame (" + ClockText(shortest, ClockForm::Milliseconds) +
            ") would hold no frame";
    return false;
  }
  const uint64_t playing = total > origin ? total - origin : 0;
  std::vector<uint64_t> starts;
  starts.reserve(playing / length);
  // start < total < 2^63 and length < total: the sum cannot wrap.
  for (uint64_t start = length; start < playing; start += length) starts.push_back(start);
  // A last piece shorter than half a frame would hold no frame at all.
  if (!starts.empty() &&
      FramesAtTimes(table, first, end, {starts.back() + origin}).front() >= end) {
    starts.pop_back();
  }
  return PlanAtTimes(table, first, end, total, origin, starts, {}, pieces, error);
}

bool PlanAtPauses(const FrameEntry* table, uint32_t first, uint32_t end,
                  const std::vector<Pause>& pauses, PausePoint point,
                  std::vector<PlannedPiece>& pieces, std::string& error, uint64_t origin) {
  std::vector<uint64_t> starts;
  std::vector<std::string> names;
  for (const Pause& pause : pauses) {
    // A pause in the stream's first frame, which the decoded timeline starts inside, is at its start.
    if (pause.firstFrame <= first || pause.startTicks == 0 || pause.lastFrame + 1 >= end) continue;
    const uint64_t ticks = point == PausePoint::Start ? pause.startTicks
                           : point == PausePoint::End ? pause.endTicks
                                                      : pause.middleTicks;
    starts.push_back(ticks);
    names.push_back("the pause at " + ClockText(ticks, ClockForm::Milliseconds));
  }
  return PlanPiecesAtTimes(table, first, end, starts, names, pieces, error, origin);
}

bool PlanOnCueGrid(const FrameEntry* table, uint32_t first, uint32_t end, uint64_t origin,
                   bool byFrames, std::vector<PlannedPiece>& pieces, std::vector<uint64_t>& starts,
                   std::string& error) {
  starts.assign(1, 0);
  ElapsedTime elapsed(table, first);
  for (size_t i = 1; i < pieces.size(); ++i) {
    const uint64_t at = byFrames ? elapsed.Before(pieces[i].begin) : pieces[i].startTicks;
    const uint64_t point = CueGridTicks(at > origin ? at - origin : 0);
    if (point != 0) starts.push_back(point);  // 0 is the stream's start, where piece 1 starts
  }
  return PlanPiecesAtTimes(table, first, end, {starts.begin() + 1, starts.end()}, {}, pieces,
                           error, origin);
}

bool CountListItems(const std::string& list, size_t& count, std::string& error) {
  if (list.empty()) {
    error = "an empty list";
    return false;
  }
  count = 0;
  for (size_t at = 0; at <= list.size();) {
    if (NextItem(list, at).empty()) {
      error = "the list '" + list + "' has an empty item";
      return false;
    }
    ++count;
  }
  return true;
}

bool ReadFrameNumbers(const std::string& list, uint32_t first, uint32_t end,
                      std::vector<uint32_t>& frames, std::string& error) {
  frames.clear();
  size_t count = 0;
  if (!CountListItems(list, count, error) || !StartsFit(count, first, end, error)) return false;
  frames.reserve(count);
  for (size_t at = 0; at <= list.size();) {
    const std::string item = NextItem(list, at);
    if (item.size() > 10 || item.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(item) > UINT32_MAX) {
      error = "not a frame number: '" + item + "'";
      return false;
    }
    frames.push_back(static_cast<uint32_t>(std::stoull(item)));
  }
  return true;
}

bool ReadTimeList(const std::string& list, uint32_t first, uint32_t end,
                  std::vector<uint64_t>& ticks, std::vector<std::string>& names,
                  std::string& error) {
  ticks.clear();
  names.clear();
  size_t count = 0;
  if (!CountListItems(list, count, error) || !StartsFit(count, first, end, error)) return false;
  ticks.reserve(count);
  names.reserve(count);
  for (size_t at = 0; at <= list.size();) {
    const std::string item = NextItem(list, at);
    uint64_t time = 0;
    if (!ReadTimeText(item, time)) {
      error = std::string("not a time (") + kTimeTextForm + "): '" + item + "'";
      return false;
    }
    ticks.push_back(time);
    names.push_back("start " + std::to_string(names.size() + 1) + " (" + item + ")");
  }
  return true;
}
