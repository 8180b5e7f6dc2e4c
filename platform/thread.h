#pragma once
// Worker threads: a routine with one pointer argument, running at once, joined by its starter.

#include <cstdint>

using ThreadRoutine = unsigned (*)(void* parameter);

struct ThreadHandle {
  uintptr_t value = 0;  // 0: no thread
};

// Starts routine(parameter) on a new thread. The id is a small number that names the thread in
// this process. The thread's resources stay until JoinThread.
bool StartThread(ThreadRoutine routine, void* parameter, ThreadHandle& handle, uint32_t& threadId);
// Waits until the thread has returned from its routine and gives its resources back; the handle
// is empty afterwards. An empty handle is left alone.
void JoinThread(ThreadHandle& handle);

void SleepMilliseconds(uint32_t milliseconds);

// How many processors this process may run on (at least 1).
uint32_t ProcessorsAvailable();
