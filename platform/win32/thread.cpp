/*
 * Runs a routine on a new Win32 thread by way of a small heap record, and joins it through a
 * handle kept as an integer, where 0 means there is nothing to join.
 */
#include "platform/thread.h"

#include <windows.h>

#include <new>

namespace {

struct Start {
  ThreadRoutine routine;
  void* parameter;
};

DWORD WINAPI Run(void* start) {
  const Start copy = *static_cast<Start*>(start);
  // Freed before the routine runs, from a copy on the stack, so the record is gone however the
  // routine ends its thread.
  delete static_cast<Start*>(start);
  return copy.routine(copy.parameter);
}

}  // namespace

bool StartThread(ThreadRoutine routine, void* parameter, ThreadHandle& handle, uint32_t& threadId) {
  auto* start = new (std::nothrow) Start{routine, parameter};
  if (start == nullptr) return false;
  DWORD id = 0;
  const HANDLE thread = CreateThread(nullptr, 0, Run, start, 0, &id);
  if (thread == nullptr) {
    // Run never started, so the record is still owned here.
    delete start;
    return false;
  }
  handle.value = reinterpret_cast<uintptr_t>(thread);
  threadId = id;
  return true;
}

void JoinThread(ThreadHandle& handle) {
  if (handle.value == 0) return;
  const HANDLE thread = reinterpret_cast<HANDLE>(handle.value);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  handle.value = 0;
}

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

uint32_t ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  const int count = __builtin_popcountll(static_cast<unsigned long long>(process));
  // A process spread over several processor groups gets a mask of 0, which counts as 1.
  return count < 1 ? 1 : static_cast<uint32_t>(count);
}
