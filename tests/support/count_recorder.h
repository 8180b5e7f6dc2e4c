#pragma once
// A context for a plain routine's reports (WorkReports) in tests and fuzzers: it keeps every count
// told, lets reports be left out where a drawn sequence of quiet runs says, and asks for a stop at
// a chosen report.

#include <cstdint>
#include <functional>
#include <vector>

#include "jobs/job_progress.h"

namespace fixture {

// A pseudo-random sequence that every test replays alike.
struct Lcg {
  uint32_t seed;
  uint32_t operator()() { return seed = seed * 1664525u + 1013904223u; }
};

// What a context sets as quietUntil after the report of a count.
using QuietRuns = std::function<uint32_t(uint32_t done)>;

// Runs drawn from seed's sequence: after each report none, a short one, or one of up to longest
// counts.
QuietRuns DrawnQuietRuns(uint32_t seed, uint32_t longest);

class CountRecorder {
 public:
  // Without quietRuns the recorder hears of every count. stopAt: the report that answers stop,
  // counting from 1; 0 for none.
  explicit CountRecorder(QuietRuns quietRuns = {}, size_t stopAt = 0);
  CountRecorder(const CountRecorder&) = delete;
  CountRecorder& operator=(const CountRecorder&) = delete;

  const WorkReports& reports() const { return reports_; }
  const std::vector<uint32_t>& told() const { return told_; }

 private:
  static bool Heard(void* context, uint32_t done);

  WorkReports reports_;
  QuietRuns quietRuns_;
  size_t stopAt_;
  std::vector<uint32_t> told_;
};

// The counts of a run that told every count (every) that a context opening quietRuns hears: each
// count but those above the one before and below the quiet run that the last count heard opened.
std::vector<uint32_t> CountsKept(const std::vector<uint32_t>& every, QuietRuns quietRuns);

}  // namespace fixture
