#pragma once
// How a job's plain routine reports a unit of work done (a byte searched, a frame walked or
// copied). The load and cut jobs pass a context that reports progress and polls for a stop; a
// test or a fuzzer passes one of its own, without threads, locks or a window.

#include <cstdint>

struct JobProgress {
  // done: the routine's count of work so far. False: stop the routine.
  bool (*unitDone)(void* context, uint32_t done);
  void* context;
};
