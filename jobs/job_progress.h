#pragma once
// How a job's plain routine reports the work it has done (a byte searched, a frame walked or
// copied) to its context, and which reports it may leave out. The load and cut jobs pass a context
// that shows progress and polls for a stop; a test or a fuzzer passes one of its own, without
// threads, locks or a window.

#include <cstdint>

struct WorkReports {
  // done: the routine's count of work so far. False: stop the routine.
  bool (*unitDone)(void* context, uint32_t done);
  void* context;
  // A context that does not need to hear of every count raises this in its calls, up to a count
  // below which nothing it shows changes, near enough for a stop to be seen in time. 0, the
  // default: every count is told.
  uint32_t quietUntil = 0;
};

// The rule by which a routine leaves reports out, in one place: a count is left out when it is
// above the count before it (told or not) and below the quietUntil that the context set at its
// last report; any other count, one that goes back among them, is told. A routine tells every
// count through it. The tests check it against the rule written out apart
// (tests/support/count_recorder.cpp), so that a fault here shows instead of being expected.
class Reporter {
 public:
  explicit Reporter(const WorkReports& reports)
      : reports_(reports), quietUntil_(reports.quietUntil) {}

  // The count reached: false when the context says stop.
  bool Tell(uint32_t count) {
    const bool quiet = count > last_ && count < quietUntil_;
    last_ = count;
    if (quiet) return true;
    const bool goOn = reports_.unitDone(reports_.context, count);
    quietUntil_ = reports_.quietUntil;
    return goOn;
  }

  // How many counts may follow `from`, each one above the one before, and all be left out.
  uint32_t QuietRoom(uint32_t from) const {
    return from >= last_ && quietUntil_ > from ? quietUntil_ - from - 1 : 0;
  }

 private:
  const WorkReports& reports_;
  uint32_t last_ = 0;
  uint32_t quietUntil_;
};
