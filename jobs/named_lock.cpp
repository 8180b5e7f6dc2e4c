#include "jobs/named_lock.h"

namespace {

// WaitNamedMutex has no "forever": a wait without a limit is a row of short waits.
constexpr uint32_t kSliceMs = 100;

}  // namespace

void NamedLock::Reset() {
  owned = false;
  handle = nullptr;
}

bool NamedLock::Create(const char* name) {
  if (handle != nullptr) return false;
  NamedMutexHandle created = nullptr;
  const NamedMutexCreate result = CreateNamedMutex(name, created);
  if (created == nullptr) return false;
  if (result == NamedMutexCreate::AlreadyExists) {
    CloseNamedMutex(created);
    return false;
  }
  handle = created;
  return true;
}

bool NamedLock::Open(const char* name) {
  if (handle != nullptr) return false;
  NamedMutexHandle opened = nullptr;
  if (!OpenNamedMutex(name, opened) || opened == nullptr) return false;
  handle = opened;
  return true;
}

bool NamedLock::Acquire(int32_t timeoutMs) {
  if (owned) return true;  // ownership is not counted: one Release undoes any number of Acquires
  if (handle == nullptr) return false;
  if (timeoutMs == -1) {
    for (;;) {
      const NamedMutexWait result = WaitNamedMutex(handle, kSliceMs);
      if (result == NamedMutexWait::TimedOut) continue;
      owned = result == NamedMutexWait::Acquired;
      return owned;
    }
  }
  // One wait of that many milliseconds, the count taken unsigned as the system's wait takes it:
  // a negative one other than -1 is a very long wait, not a try.
  owned = WaitNamedMutex(handle, static_cast<uint32_t>(timeoutMs)) == NamedMutexWait::Acquired;
  return owned;
}

bool NamedLock::Release() {
  if (!owned) return false;
  owned = !ReleaseNamedMutex(handle);
  return !owned;
}

bool NamedLock::Close() {
  if (handle != nullptr) CloseNamedMutex(handle);
  owned = false;
  handle = nullptr;
  return true;
}
