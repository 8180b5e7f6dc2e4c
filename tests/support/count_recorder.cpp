#include "tests/support/count_recorder.h"

#include <utility>

namespace fixture {

QuietRuns DrawnQuietRuns(uint32_t seed, uint32_t longest) {
  return [draw = Lcg{seed}, longest](uint32_t done) mutable -> uint32_t {
    switch (draw() % 4) {
      case 0: return 0;
      case 1: return done + 1 + draw() % 8;
      default: return done + draw() % longest;
    }
  };
}

CountRecorder::CountRecorder(QuietRuns quietRuns, size_t stopAt)
    : reports_{Heard, this}, quietRuns_(std::move(quietRuns)), stopAt_(stopAt) {}

bool CountRecorder::Heard(void* context, uint32_t done) {
  auto& recorder = *static_cast<CountRecorder*>(context);
  recorder.told_.push_back(done);
  if (recorder.quietRuns_) recorder.reports_.quietUntil = recorder.quietRuns_(done);
  return recorder.told_.size() != recorder.stopAt_;
}

// Written out apart from the Reporter that the routines tell through, so that a fault of its rule
// shows instead of being expected.
std::vector<uint32_t> CountsKept(const std::vector<uint32_t>& every, QuietRuns quietRuns) {
  std::vector<uint32_t> kept;
  uint32_t previous = 0, quietUntil = 0;
  for (const uint32_t count : every) {
    if (!(count > previous && count < quietUntil)) {
      kept.push_back(count);
      quietUntil = quietRuns(count);
    }
    previous = count;
  }
  return kept;
}

}  // namespace fixture
