#pragma once
// Worker threads: a routine with one pointer argument, running at once.

#include <cstdint>

using ThreadRoutine = unsigned (*)(void* parameter);

struct ThreadHandle {
  uintptr_t value = 0;
};

// Starts routine(parameter) on a new thread. Nothing waits for the thread: it ends by returning
// from its routine, and its system resources go back then. The id is a small number that names
// the thread in this process.
bool StartThread(ThreadRoutine routine, void* parameter, ThreadHandle& handle, uint32_t& threadId);

void SleepMilliseconds(uint32_t milliseconds);
