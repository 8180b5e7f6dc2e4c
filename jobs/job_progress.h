#pragma once
// How a job's plain routine reports a unit of work done (a byte searched, a frame walked or
// copied). The load and cut jobs pass a context that reports progress and polls for a stop; a
// test or a fuzzer passes one of its own, without threads, locks or a window.

#include <cstdint>

struct JobProgress {
  // done: the routine's count of work so far. False: stop the routine.
  bool (*unitDone)(void* context, uint32_t done);
  void* context;
  // A context that does not need to hear of every unit raises this in its calls: the routine may
  // then leave out the call for a count that is above the count before it (told or not) and below
  // quietUntil. A count that goes back, or reaches quietUntil, is always told. The context makes
  // sure that nothing it would show changes inside such a window, and keeps the window short
  // enough for a stop to be seen in time. 0, the default: every unit is told.
  uint32_t quietUntil = 0;
};
