#include "platform/named_mutex.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define TRIMMOX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRIMMOX_TSAN 1
#endif
#endif
#if defined(TRIMMOX_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

// A name is a small file in a private directory of the user. The file holds a process-shared,
// robust mutex, and every handle holds a read lock (an open-file-description lock) on the file,
// so "some process has a handle" is "someone holds a lock on the file". The kernel drops those
// locks with the last descriptor, also when a process dies, so a file nobody holds is stale and
// the next Create initialises it again.

struct SharedMutex {
  pthread_mutex_t mutex;
};

struct NamedMutex {
  int fd;
  SharedMutex* shared;
  // The thread that owns the mutex through this handle, 0 when none. Ownership is kept per
  // handle because the mutex sits in the owning thread's robust list at this handle's mapping:
  // that mapping must not go away, and another handle must not release it behind its owner.
  std::atomic<pthread_t> owner;
};

namespace {

constexpr size_t kNameMax = 255;

// Set once at start, before threads use names; an empty string means the user's default.
char g_directory[PATH_MAX];
char g_privateDirectory[PATH_MAX];
char g_directoryBeforePrivate[PATH_MAX];

bool CopyPath(char (&destination)[PATH_MAX], const char* source) {
  const size_t length = std::strlen(source);
  if (length >= sizeof destination) return false;
  std::memcpy(destination, source, length + 1);
  return true;
}

// A directory other users could reach, or a link someone planted, would let them see, block or
// replace our locks; only a real directory of this user with no group or other access will do.
bool IsPrivateDirectory(const char* path) {
  struct stat status;
  if (::lstat(path, &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 0777) == 0700;
}

bool MakePrivateDirectory(const char* path) {
  if (::mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateDirectory(path);
}

// $XDG_RUNTIME_DIR is private to the user and emptied at logout; without it, a directory of
// our own in /tmp, which the sticky bit keeps others from renaming or removing.
bool DefaultDirectory(char (&path)[PATH_MAX]) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  int length;
  if (runtime != nullptr && runtime[0] == '/') {
    length = std::snprintf(path, sizeof path, "%s/trimmox", runtime);
  } else {
    length = std::snprintf(path, sizeof path, "/tmp/trimmox-%u", static_cast<unsigned>(::geteuid()));
  }
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) return false;
  return MakePrivateDirectory(path);
}

bool CurrentDirectory(char (&path)[PATH_MAX]) {
  if (g_directory[0] == '\0') return DefaultDirectory(path);
  return CopyPath(path, g_directory) && IsPrivateDirectory(path);
}

bool LockFilePath(const char* name, char (&path)[PATH_MAX]) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  if (length == 0 || length > kNameMax || std::strchr(name, '/') != nullptr ||
      std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return false;
  }
  char directory[PATH_MAX];
  if (!CurrentDirectory(directory)) return false;
  const int total = std::snprintf(path, sizeof path, "%s/%s", directory, name);
  return total >= 0 && static_cast<size_t>(total) < sizeof path;
}

bool IsRegularFile(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool FileLock(int fd, int command, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // start 0, length 0: the whole file
  for (;;) {
    if (::fcntl(fd, command, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether another open file description holds a lock on the file; our own never conflicts.
bool OtherHandleExists(int fd, bool& exists) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  exists = lock.l_type != F_UNLCK;
  return true;
}

SharedMutex* Map(int fd) {
  void* memory = ::mmap(nullptr, sizeof(SharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<SharedMutex*>(memory);
}

bool InitialiseMutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  // Error checking makes a second wait by the owner fail instead of waiting for itself.
  const bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
                  pthread_mutex_init(mutex, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return ok;
}

NamedMutexHandle NewHandle(int fd, SharedMutex* shared) {
  auto* handle = new (std::nothrow) NamedMutex{fd, shared, {}};
  if (handle == nullptr) {
    ::munmap(shared, sizeof(SharedMutex));
    ::close(fd);
  }
  return handle;
}

int TimedLock(pthread_mutex_t* mutex, const timespec& deadline) {
#if defined(TRIMMOX_TSAN)
  // The thread sanitizer does not see pthread_mutex_clocklock, so it is told about the lock the
  // way it records a timed lock; otherwise the later unlock looks like a misuse to it.
  __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
  const int result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
  const bool locked = result == 0 || result == EOWNERDEAD;
  __tsan_mutex_post_lock(mutex, __tsan_mutex_try_lock | (locked ? 0 : __tsan_mutex_try_lock_failed),
                         0);
  return result;
#else
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

NamedMutexCreate CreateNamedMutex(const char* name, NamedMutexHandle& handle) {
  char path[PATH_MAX];
  if (!LockFilePath(name, path)) return NamedMutexCreate::Failed;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return NamedMutexCreate::Failed;
  if (!IsRegularFile(fd)) {
    ::close(fd);
    return NamedMutexCreate::Failed;
  }
  // The write lock is only free when no handle exists anywhere; holding it, we are alone with the
  // file and may initialise it, and an Open meanwhile waits for our read lock.
  if (!FileLock(fd, F_OFD_SETLK, F_WRLCK)) {
    const bool busy = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    return busy ? NamedMutexCreate::AlreadyExists : NamedMutexCreate::Failed;
  }
  SharedMutex* shared = nullptr;
  // Truncating first zeroes whatever a previous owner of the name left behind.
  const bool ready = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, sizeof(SharedMutex)) == 0 &&
                     (shared = Map(fd)) != nullptr && InitialiseMutex(&shared->mutex) &&
                     FileLock(fd, F_OFD_SETLK, F_RDLCK);  // converts without a gap
  if (!ready) {
    if (shared != nullptr) ::munmap(shared, sizeof(SharedMutex));
    ::close(fd);
    return NamedMutexCreate::Failed;
  }
  handle = NewHandle(fd, shared);
  return handle != nullptr ? NamedMutexCreate::Created : NamedMutexCreate::Failed;
}

bool OpenNamedMutex(const char* name, NamedMutexHandle& handle) {
  char path[PATH_MAX];
  if (!LockFilePath(name, path)) return false;
  const int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Looking before locking keeps a probe of a stale file from holding a lock that would make a
  // concurrent Create believe the name exists.
  bool exists = false;
  bool ok = IsRegularFile(fd) && OtherHandleExists(fd, exists) && exists &&
            FileLock(fd, F_OFD_SETLKW, F_RDLCK);  // waits only while a creator initialises
  // The handles seen before may have closed while we waited; we must not be the only one.
  ok = ok && OtherHandleExists(fd, exists) && exists;
  struct stat status;
  ok = ok && ::fstat(fd, &status) == 0 &&
       status.st_size >= static_cast<off_t>(sizeof(SharedMutex));
  SharedMutex* shared = ok ? Map(fd) : nullptr;
  if (shared == nullptr) {
    ::close(fd);
    return false;
  }
  handle = NewHandle(fd, shared);
  return handle != nullptr;
}

NamedMutexWait WaitNamedMutex(NamedMutexHandle handle, uint32_t timeoutMs) {
  pthread_mutex_t* mutex = &handle->shared->mutex;
  // The uncontended case must stay a few instructions: no clock, no system call.
  int result = pthread_mutex_trylock(mutex);
  if (result == EBUSY && timeoutMs > 0) {
    timespec deadline;
    if (::clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) return NamedMutexWait::Failed;
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    result = TimedLock(mutex, deadline);
  }
  if (result == EOWNERDEAD) {
    // The owner died holding it. What the mutex guards are single words that are consistent at
    // every moment, so the waiter takes the mutex over as it is.
    if (pthread_mutex_consistent(mutex) != 0) {
      pthread_mutex_unlock(mutex);
      return NamedMutexWait::Failed;
    }
    result = 0;
  }
  if (result == 0) {
    handle->owner.store(pthread_self(), std::memory_order_relaxed);
    return NamedMutexWait::Acquired;
  }
  if (result == EBUSY || result == ETIMEDOUT) return NamedMutexWait::TimedOut;
  return NamedMutexWait::Failed;  // ENOTRECOVERABLE, or the owner waiting again (EDEADLK)
}

bool ReleaseNamedMutex(NamedMutexHandle handle) {
  if (!pthread_equal(handle->owner.load(std::memory_order_relaxed), pthread_self())) return false;
  handle->owner.store(pthread_t{}, std::memory_order_relaxed);
  if (pthread_mutex_unlock(&handle->shared->mutex) == 0) return true;
  handle->owner.store(pthread_self(), std::memory_order_relaxed);
  return false;
}

void CloseNamedMutex(NamedMutexHandle handle) {
  if (handle == nullptr) return;
  // Unmapping a mutex that is still in the caller's robust list would leave the list pointing at
  // nothing, and the next robust mutex the thread takes would write there; so closing the handle
  // the caller owns the mutex through gives the ownership up.
  ReleaseNamedMutex(handle);
  ::munmap(handle->shared, sizeof(SharedMutex));
  ::close(handle->fd);  // drops the read lock: the name goes when the last handle does
  delete handle;
}

bool SetNamedMutexDirectory(const char* directory) {
  if (directory == nullptr || directory[0] == '\0') return false;
  char path[PATH_MAX];
  if (!CopyPath(path, directory) || !MakePrivateDirectory(path)) return false;
  return CopyPath(g_directory, path);
}

bool UsePrivateNamedMutexDirectory() {
  if (g_privateDirectory[0] != '\0') return false;
  char base[PATH_MAX];
  if (!DefaultDirectory(base)) return false;
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/private-XXXXXX", base);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) return false;
  if (::mkdtemp(path) == nullptr) return false;
  if (!IsPrivateDirectory(path)) {
    ::rmdir(path);
    return false;
  }
  CopyPath(g_directoryBeforePrivate, g_directory);
  CopyPath(g_privateDirectory, path);
  CopyPath(g_directory, path);
  return true;
}

void RemovePrivateNamedMutexDirectory() {
  if (g_privateDirectory[0] == '\0') return;
  if (DIR* directory = ::opendir(g_privateDirectory)) {
    const int fd = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(directory);
  }
  ::rmdir(g_privateDirectory);
  CopyPath(g_directory, g_directoryBeforePrivate);
  g_privateDirectory[0] = '\0';
}
