#pragma once
// A lock over one named system mutex, used by exactly one thread: ownership of the mutex belongs
// to the thread that waited for it, and `owned` remembers whether this object's thread owns it.

#include <cstdint>

#include "platform/named_mutex.h"

struct NamedLock {
  bool owned;
  NamedMutexHandle handle;  // null while the lock is empty

  void Reset();
  bool Create(const char* name);
  bool Open(const char* name);
  bool Acquire(int32_t timeoutMs);  // -1: no limit
  bool Release();
  bool Close();
};
