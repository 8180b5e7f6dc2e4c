/*
 * Runs threads on pthreads: StartThread passes its arguments to Run in a heap block, and
 * JoinThread takes the handle it filled.
 */
#include "platform/thread.h"

#include <atomic>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace {

struct Start {
  ThreadRoutine routine;
  void* parameter;
};

void* Run(void* start) {
  const Start copy = *static_cast<Start*>(start);
  // Freed before the routine runs, so the block does not depend on how the routine ends.
  delete static_cast<Start*>(start);
  copy.routine(copy.parameter);
  return nullptr;
}

std::atomic<uint32_t> lastThreadId{0};

}  // namespace

bool StartThread(ThreadRoutine routine, void* parameter, ThreadHandle& handle, uint32_t& threadId) {
  auto* start = new (std::nothrow) Start{routine, parameter};
  if (start == nullptr) return false;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Run, start) != 0) {
    // No thread exists to free the block.
    delete start;
    return false;
  }
  handle.value = static_cast<uintptr_t>(thread);
  threadId = ++lastThreadId;
  return true;
}

void JoinThread(ThreadHandle& handle) {
  if (handle.value == 0) return;
  pthread_join(static_cast<pthread_t>(handle.value), nullptr);
  // Makes a second join return at once.
  handle.value = 0;
}

void SleepMilliseconds(uint32_t milliseconds) {
  // 1500 becomes 1 s and 500000000 ns.
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal ends the sleep early; the loop sleeps what remains.
  while (nanosleep(&remaining, &remaining) != 0) {
  }
}

uint32_t ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors the calling thread may use.
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count < 1 ? 1 : static_cast<uint32_t>(count);
}
