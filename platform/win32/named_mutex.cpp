#include "platform/named_mutex.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

// Names are the system's own mutex objects in the session's namespace ("Local\"). The system
// keeps a mutex for as long as some handle on it is open, and hands a mutex whose owner thread
// ended over to the next waiter, so nothing here has to clean up after a process that died.
//
// Where the Linux layer keeps its names in a directory, this one puts a prefix before them: the
// directory's path, hashed, so that every process given the same directory meets the same names.
// With no directory set the names stand as they are, and a second running copy of the program
// finds them taken.

struct NamedMutex {
  HANDLE mutex;
  // The id of the thread that owns the mutex through this handle, 0 when none. The system's
  // mutex is recursive for its owner whichever handle it waits through; ownership is tracked per
  // handle so that a release or a close through another handle leaves it alone.
  std::atomic<DWORD> owner;
  // Waits the owner made again through this handle, each to be undone by a release of its own;
  // touched only by the owner.
  uint32_t depth;
};

namespace {

constexpr char kNamespace[] = "Local\\";

// Set once at start, before threads use names; empty: no prefix.
char g_prefix[32];
char g_prefixBeforePrivate[32];
bool g_private = false;
unsigned g_privateCount = 0;

// FNV-1a, 64 bits: the prefix only has to tell directories apart, not to keep anything secret.
uint64_t Hash(const char* text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char* c = text; *c != '\0'; ++c) {
    hash ^= static_cast<uint8_t>(*c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// The system's name for a mutex. The A functions take at most MAX_PATH characters, and a
// backslash would mean a namespace.
bool FullName(const char* name, char (&full)[MAX_PATH + 1]) {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '\\') != nullptr) return false;
  const int length = std::snprintf(full, sizeof full, "%s%s%s", kNamespace, g_prefix, name);
  return length > 0 && static_cast<size_t>(length) < sizeof full;
}

NamedMutexHandle NewHandle(HANDLE mutex) {
  auto* handle = new (std::nothrow) NamedMutex{mutex, {}, 0};
  if (handle == nullptr) CloseHandle(mutex);
  return handle;
}

}  // namespace

NamedMutexCreate CreateNamedMutex(const char* name, NamedMutexHandle& handle) {
  char full[MAX_PATH + 1];
  if (!FullName(name, full)) return NamedMutexCreate::Failed;
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, full);
  if (mutex == nullptr) return NamedMutexCreate::Failed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return NamedMutexCreate::AlreadyExists;
  }
  handle = NewHandle(mutex);
  return handle != nullptr ? NamedMutexCreate::Created : NamedMutexCreate::Failed;
}

bool OpenNamedMutex(const char* name, NamedMutexHandle& handle) {
  char full[MAX_PATH + 1];
  if (!FullName(name, full)) return false;
  const HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, full);
  if (mutex == nullptr) return false;
  handle = NewHandle(mutex);
  return handle != nullptr;
}

NamedMutexWait WaitNamedMutex(NamedMutexHandle handle, uint32_t timeoutMs) {
  const DWORD self = GetCurrentThreadId();
  if (handle->owner.load(std::memory_order_relaxed) == self) {  // the owner again: one more level
    ++handle->depth;
    return NamedMutexWait::Acquired;
  }
  // INFINITE is all ones: the longest finite wait is one millisecond shorter.
  const DWORD limit = timeoutMs == INFINITE ? INFINITE - 1 : timeoutMs;
  switch (WaitForSingleObject(handle->mutex, limit)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its owner ended while owning it: the system hands it over
      handle->owner.store(self, std::memory_order_relaxed);
      return NamedMutexWait::Acquired;
    case WAIT_TIMEOUT:
      return NamedMutexWait::TimedOut;
    default:
      return NamedMutexWait::Failed;
  }
}

bool ReleaseNamedMutex(NamedMutexHandle handle) {
  const DWORD self = GetCurrentThreadId();
  if (handle->owner.load(std::memory_order_relaxed) != self) return false;
  if (handle->depth > 0) {
    --handle->depth;
    return true;
  }
  // Cleared before the mutex is free: the next owner may be a thread using this same handle.
  handle->owner.store(0, std::memory_order_relaxed);
  return ReleaseMutex(handle->mutex) != 0;
}

void CloseNamedMutex(NamedMutexHandle handle) {
  if (handle == nullptr) return;
  // Closing is no release: the system keeps the thread's ownership until the thread ends and then
  // hands the mutex to the next waiter as abandoned.
  CloseHandle(handle->mutex);
  delete handle;
}

bool SetNamedMutexDirectory(const char* directory) {
  if (directory == nullptr || directory[0] == '\0') return false;
  std::snprintf(g_prefix, sizeof g_prefix, "%016llx.",
                static_cast<unsigned long long>(Hash(directory)));
  return true;
}

bool UsePrivateNamedMutexDirectory(const char*) {
  if (g_private) return false;
  std::memcpy(g_prefixBeforePrivate, g_prefix, sizeof g_prefix);
  // The process id tells running processes apart; the count, the uses in one process.
  std::snprintf(g_prefix, sizeof g_prefix, "p%lu.%u.", GetCurrentProcessId(), ++g_privateCount);
  g_private = true;
  return true;
}

void RemovePrivateNamedMutexDirectory() {
  if (!g_private) return;
  std::memcpy(g_prefix, g_prefixBeforePrivate, sizeof g_prefix);
  g_private = false;
}

bool UserNamedMutexDirectory(const char*, char* path, size_t size) {
  // The names are the system's own: there is no directory to name.
  if (size > 0) path[0] = '\0';
  return false;
}

bool UseUserNamedMutexDirectory(const char*) { return true; }
