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
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A name is a small file in a private directory of the user. The file holds the lock word, and
// every handle holds a read lock (an open-file-description lock) on the file, so "some process has
// a handle" is "someone holds a lock on the file". The kernel drops those locks with the last
// descriptor, also when a process dies, so a file nobody holds is stale and the next Create
// initialises it again.
//
// The lock word is 0 when the mutex is free, else the owner's thread id, with kWaiters set when
// some thread may sleep on the word; kAbandoned in place of an id when the owner closed the handle
// it owned the mutex through. Taking and giving up a free mutex is one atomic instruction
// each, with no system call; a contended wait sleeps on the word as a futex. The futex calls are
// the shared ones (not the _PRIVATE ones): the kernel finds the word by file and offset, so
// waiters in other processes and behind other mappings of the same file meet on it.
//
// Another process of the same user can write to the file or cut it short at any time. Create and
// Open read and write it with system calls only, never through the mapping, so that a damaged
// file makes them fail instead of ending the process; a word with junk in it names an owner that
// cannot be one, and a wait takes it over. What nothing can guard against is the file cut to
// nothing while a handle has it mapped: the next access to the word then ends the process
// (SIGBUS), as it would for any mapped file.

struct SharedMutex {
  uint32_t magic;  // kMagic once a Create has initialised the file
  uint32_t word;
};

struct NamedMutex {
  int fd;
  SharedMutex* shared;
  // The id of the thread that owns the mutex through this handle, 0 when none. Another handle
  // of the same thread does not own it: it can neither release it nor wait for it again.
  std::atomic<uint32_t> owner;
  // Waits the owner made again through this handle, each to be undone by a release of its own;
  // touched only by the owner.
  uint32_t depth;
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

// Creates the directory, or takes the one there when it is a real directory of this user, and
// leaves it private: a umask may have taken bits from a fresh one, and one left open to others
// is closed again rather than refused for ever. The mode is set on the directory itself, never
// through a link put in its place. errno says why one is refused: ELOOP for a link, ENOTDIR for
// something else than a directory, EPERM for another user's.
bool MakePrivateDirectory(const char* path) {
  if (::mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  struct stat status;
  if (::lstat(path, &status) != 0) return false;
  if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
    errno = S_ISLNK(status.st_mode) ? ELOOP : !S_ISDIR(status.st_mode) ? ENOTDIR : EPERM;
    return false;
  }
  if ((status.st_mode & 0777) != 0700 &&
      ::fchmodat(AT_FDCWD, path, 0700, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  return IsPrivateDirectory(path);
}

// $XDG_RUNTIME_DIR is private to the user and emptied at logout, but only a real directory of
// this user that no one else may write to is taken: after su the variable still names the
// previous user's. Otherwise a directory of our own in /tmp, which the sticky bit keeps others
// from renaming or removing.
bool IsRuntimeDirectory(const char* path) {
  struct stat status;
  return path != nullptr && path[0] == '/' && ::lstat(path, &status) == 0 &&
         S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

// The user's directory for the program's folder, made if missing.
bool UserDirectory(const char* folder, char (&path)[PATH_MAX]) {
  return UserNamedMutexDirectory(folder, path, sizeof path) && MakePrivateDirectory(path);
}

bool CurrentDirectory(char (&path)[PATH_MAX]) {
  if (g_directory[0] == '\0') {
    errno = ENOENT;
    return false;
  }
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

// A regular file that this user alone may read and write: a umask may have taken the owner's
// bits from a fresh one, and then no other handle could open it.
bool MakePrivateFile(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return (status.st_mode & 0777) == 0600 || ::fchmod(fd, 0600) == 0;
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

// Undoes a Create or Open that failed part way, errno left as the failing call set it.
void Discard(int fd, SharedMutex* shared) {
  const int error = errno;
  if (shared != nullptr) ::munmap(shared, sizeof(SharedMutex));
  ::close(fd);
  errno = error;
}

NamedMutexHandle NewHandle(int fd, SharedMutex* shared) {
  auto* handle = new (std::nothrow) NamedMutex{fd, shared, {}, 0};
  if (handle == nullptr) {
    errno = ENOMEM;
    Discard(fd, shared);
  }
  return handle;
}

// Written by Create with the word; an Open of a file without it (one no Create of this layout
// made, as by an older program under the same name, or one someone else emptied or rewrote)
// fails instead of sharing a word it misreads.
constexpr uint32_t kMagic = 0x544D5831;
constexpr uint32_t kWaiters = 1u << 31;
// Owned by no one since its owner closed its handle; the next waiter takes it over.
constexpr uint32_t kAbandoned = 1u << 30;
// Thread ids fit in 22 bits (the kernel's largest pid_max), so they never reach those two bits.
constexpr uint32_t kIdMask = (1u << 30) - 1;
// The longest single futex sleep. A waiter whose owner dies is woken by no one, so it looks at
// the owner again after every slice.
constexpr long kSliceNs = 10 * 1000000L;
// How often a contended wait looks at the word again before the system calls of the slow path;
// the mutex is held for a few instructions at a time, so it is often free again by then.
constexpr int kSpins = 64;

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(alignof(SharedMutex) >= std::atomic_ref<uint32_t>::required_alignment);

std::atomic_ref<uint32_t> Word(SharedMutex* shared) { return std::atomic_ref<uint32_t>(shared->word); }

// The file system must really have the room: a store through the mapping into a hole that it
// cannot fill (a full tmpfs) ends the process with SIGBUS instead of failing. errno is ENOSPC
// when there is none.
bool ReserveRoom(int fd) {
  int error = 0;
  do {
    error = ::posix_fallocate(fd, 0, sizeof(SharedMutex));
  } while (error == EINTR);
  if (error == 0) return true;
  errno = error;
  return false;
}

// The whole record, so nothing that a previous owner of the name left behind stays. Written under
// the write lock, where no handle can look; the read lock taken afterwards orders the write
// before any Open's read.
bool Initialise(int fd) {
  const SharedMutex fresh{kMagic, 0};
  const ssize_t written = ::pwrite(fd, &fresh, sizeof fresh, 0);
  if (written == static_cast<ssize_t>(sizeof fresh)) return true;
  if (written >= 0) errno = EIO;
  return false;
}

// Read with a system call: a file cut short meanwhile gives a short read, where a load through
// the mapping would end the process.
bool IsInitialised(int fd) {
  SharedMutex record{};
  return ::pread(fd, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
         record.magic == kMagic;
}

thread_local uint32_t t_threadId = 0;

// A child of fork is a new thread in the copy of its parent's thread-local data.
void ForgetThreadIdInChild() { t_threadId = 0; }

[[gnu::noinline]] uint32_t LookUpThreadId() {
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild) == 0;
  const pid_t id = ::gettid();
  if (!registered || id <= 0 || static_cast<uint32_t>(id) > kIdMask) return 0;
  t_threadId = static_cast<uint32_t>(id);
  return t_threadId;
}

// 0 when the thread has no id the word can hold (never on Linux as it is).
inline uint32_t ThreadId() {
  const uint32_t id = t_threadId;
  return id != 0 ? id : LookUpThreadId();
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Sleeps while the word still holds `expected`, at most `ns`; false on a timeout.
bool FutexWait(uint32_t* word, uint32_t expected, long ns) {
  timespec relative{0, ns};
  return ::syscall(SYS_futex, word, FUTEX_WAIT, expected, &relative, nullptr, 0) == 0 ||
         errno != ETIMEDOUT;
}

void FutexWakeOne(uint32_t* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

// Whether the thread of that id has ended. kill with signal 0 answers for any thread id: ESRCH
// once the thread is gone. The main thread of a process stays as a zombie until the parent reaps
// the process, though it ended long before: its state in /proc tells. The ids are those of this
// PID namespace; an owner in another namespace sharing the directory would look ended.
bool ThreadEnded(uint32_t id) {
  if (::kill(static_cast<pid_t>(id), 0) != 0) return errno == ESRCH;  // EPERM: it exists
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%u/stat", id);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no /proc to ask: the next look at it will find it gone
  char text[256];
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  // "id (name) S ...": the name may hold any character, so the state follows the last ')'.
  const char* end = std::strrchr(text, ')');
  if (end == nullptr || end[1] != ' ') return false;
  return end[2] == 'Z' || end[2] == 'X';
}

// Whether the process of that thread has the lock file open, as an owner's always has: the handle
// it owns the word through keeps its descriptor until the word is given up. One that has not is
// no owner: someone else wrote its id into the file, or another of its threads closed its handle
// and no other is left. Nor is another user's process (kill says EPERM), since every process that
// shares our private directory is this user's. Where the descriptors cannot be read (no /proc, a
// process that may not be looked into), it counts as holding the file.
bool ProcessHoldsFile(uint32_t id, int fd) {
  if (::kill(static_cast<pid_t>(id), 0) != 0 && errno == EPERM) return false;
  struct stat file;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%u/fd", id);
  DIR* directory = ::fstat(fd, &file) == 0 ? ::opendir(path) : nullptr;
  if (directory == nullptr) return true;
  bool holds = false;
  while (!holds) {
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    // The attributes the kernel has at hand: a descriptor on a file system that does not answer
    // must not hold up the wait.
    struct statx status;
    holds = ::statx(::dirfd(directory), entry->d_name, AT_STATX_DONT_SYNC, STATX_INO,
                    &status) == 0 &&
            status.stx_ino == file.st_ino &&
            makedev(status.stx_dev_major, status.stx_dev_minor) == file.st_dev;
  }
  ::closedir(directory);
  return holds;
}

bool Deadline(uint32_t timeoutMs, timespec& deadline) {
  if (::clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) return false;
  deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return true;
}

// What is left until the deadline, at most one slice; 0 once it has passed.
bool NextSlice(const timespec& deadline, long& ns) {
  timespec now;
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  const long long left = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL +
                         (deadline.tv_nsec - now.tv_nsec);
  ns = left <= 0 ? 0 : left < kSliceNs ? static_cast<long>(left) : kSliceNs;
  return true;
}

// The contended wait, after the word was found holding `value`.
NamedMutexWait WaitContended(const NamedMutex& handle, uint32_t id, uint32_t value,
                             uint32_t timeoutMs) {
  if ((value & kIdMask) == id) return NamedMutexWait::Failed;  // waiting for itself
  SharedMutex* shared = handle.shared;
  timespec deadline{};
  if (timeoutMs > 0 && !Deadline(timeoutMs, deadline)) return NamedMutexWait::Failed;
  std::atomic_ref<uint32_t> word = Word(shared);
  for (int spin = 0; spin < kSpins && value != 0; ++spin) {
    CpuRelax();
    value = word.load(std::memory_order_relaxed);
  }
  bool lookAtOwner = true;   // at the start, and after every slice that ran out
  bool sliceRanOut = false;  // then its process's descriptors are looked at too, which costs more
  for (;;) {
    if (value == 0) {
      // Taken from here with the waiters bit, since other sleepers may lie behind us: our
      // release wakes the next. At worst that is one wake too many.
      if (word.compare_exchange_weak(value, id | kWaiters, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        return NamedMutexWait::Acquired;
      }
      continue;
    }
    if ((value & kAbandoned) || (value & kIdMask) == 0) {
      // As from a free word, the waiters bit kept for those still asleep. No waiter of ours sets
      // the bit on a word without an owner, so someone else wrote it, and no one would free it.
      if (word.compare_exchange_weak(value, id | (value & kWaiters), std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        return NamedMutexWait::Acquired;
      }
      continue;
    }
    const uint32_t owner = value & kIdMask;
    if (owner == id) return NamedMutexWait::Failed;  // waiting for itself through another handle
    if (lookAtOwner) {
      lookAtOwner = false;
      // An owner that ended while owning is taken over as it left the mutex, and so is one whose
      // process does not hold the file. That is enough: what the mutex guards are single words,
      // consistent at every moment, so nothing needs repair. The compare-exchange from the dead
      // owner's value makes one waiter the owner and keeps the waiters bit for those still
      // asleep. Thread ids are reused: a new thread that got the dead owner's id keeps the mutex
      // looking owned until a slice has run out and its process is found without the file, or
      // until it ends too where its process holds the file (and is itself told Failed, as if it
      // waited for itself); and should the id come back and take the mutex between the look
      // above and the exchange, it would lose it, which needs the kernel to go through every
      // free id in those few microseconds.
      if (ThreadEnded(owner) || (sliceRanOut && !ProcessHoldsFile(owner, handle.fd))) {
        if (word.compare_exchange_strong(value, id | (value & kWaiters), std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
          return NamedMutexWait::Acquired;
        }
        lookAtOwner = true;  // the word changed under us, perhaps only its waiters bit
        continue;
      }
    }
    if (timeoutMs == 0) return NamedMutexWait::TimedOut;
    // The bit goes on before any giving up: a sleeper that was woken and finds the mutex taken
    // again leaves the next release the duty to wake the others.
    if ((value & kWaiters) == 0) {
      if (!word.compare_exchange_weak(value, value | kWaiters, std::memory_order_relaxed)) continue;
      value |= kWaiters;
    }
    long slice = 0;
    if (!NextSlice(deadline, slice)) return NamedMutexWait::Failed;
    if (slice == 0) return NamedMutexWait::TimedOut;
    if (!FutexWait(&shared->word, value, slice)) lookAtOwner = sliceRanOut = true;
    value = word.load(std::memory_order_relaxed);
  }
}

// A private directory is named "private-<process id>-XXXXXX", so that a later start can tell one
// whose process is gone: killed, that process could not take it away.
constexpr char kPrivatePrefix[] = "private-";

// The process id in a private directory's name; false for any other name.
bool PrivateDirectoryOwner(const char* name, pid_t& pid) {
  const size_t prefix = sizeof kPrivatePrefix - 1;
  if (std::strncmp(name, kPrivatePrefix, prefix) != 0) return false;
  const char* digits = name + prefix;
  long value = 0;
  const char* end = digits;
  for (; *end >= '0' && *end <= '9' && end - digits < 10; ++end) value = value * 10 + (*end - '0');
  if (end == digits || *end != '-' || std::strlen(end + 1) != 6 || value <= 0 ||
      value > INT_MAX) {
    return false;
  }
  pid = static_cast<pid_t>(value);
  return true;
}

// Removes the files in the directory and the directory itself; a directory inside would stay,
// and then so would this one.
void RemoveDirectoryOfLocks(const char* path) {
  if (DIR* directory = ::opendir(path)) {
    const int fd = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(directory);
  }
  ::rmdir(path);
}

// Whether the directory holds only lock files that no handle holds. A process of another PID
// namespace sharing the directory has an id ours does not know, so the process id alone would
// make its directory look abandoned while its locks are held.
bool HoldsOnlyUnusedLocks(const char* path) {
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return false;
  const int fd = ::dirfd(directory);
  bool unused = true;
  while (unused) {
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat status;
    const int file = ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(status.st_mode)
                         ? ::openat(fd, entry->d_name, O_RDWR | O_NOFOLLOW | O_CLOEXEC)
                         : -1;
    bool held = true;
    unused = file >= 0 && OtherHandleExists(file, held) && !held;
    if (file >= 0) ::close(file);
  }
  ::closedir(directory);
  return unused;
}

// Takes away the private directories that runs whose process is gone left in the user's
// directory; never one of another user. One whose process still runs stays, and so does one
// whose id has been given to another process meanwhile (kill answers 0, or EPERM for another
// user's process): it goes once that process ends.
void RemoveAbandonedDirectories(const char* base) {
  DIR* directory = ::opendir(base);
  if (directory == nullptr) return;
  const int fd = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    pid_t pid = 0;
    if (!PrivateDirectoryOwner(entry->d_name, pid)) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat status;
    if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
      continue;
    }
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "%s/%s", base, entry->d_name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) continue;
    if (HoldsOnlyUnusedLocks(path)) RemoveDirectoryOfLocks(path);
  }
  ::closedir(directory);
}

}  // namespace

NamedMutexCreate CreateNamedMutex(const char* name, NamedMutexHandle& handle) {
  char path[PATH_MAX];
  if (!LockFilePath(name, path)) return NamedMutexCreate::Failed;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return NamedMutexCreate::Failed;
  if (!MakePrivateFile(fd)) {
    Discard(fd, nullptr);
    return NamedMutexCreate::Failed;
  }
  // The write lock is only free when no handle exists anywhere; holding it, we are alone with the
  // file and may initialise it, and an Open meanwhile waits for our read lock.
  if (!FileLock(fd, F_OFD_SETLK, F_WRLCK)) {
    const bool busy = errno == EAGAIN || errno == EACCES;
    Discard(fd, nullptr);
    return busy ? NamedMutexCreate::AlreadyExists : NamedMutexCreate::Failed;
  }
  SharedMutex* shared = nullptr;
  const bool ready = ReserveRoom(fd) && Initialise(fd) && (shared = Map(fd)) != nullptr &&
                     FileLock(fd, F_OFD_SETLK, F_RDLCK);  // converts without a gap
  if (!ready) {
    Discard(fd, shared);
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
  ok = ok && OtherHandleExists(fd, exists) && exists && IsInitialised(fd);
  SharedMutex* shared = ok ? Map(fd) : nullptr;
  if (shared == nullptr) {
    Discard(fd, nullptr);
    return false;
  }
  handle = NewHandle(fd, shared);
  return handle != nullptr;
}

NamedMutexWait WaitNamedMutex(NamedMutexHandle handle, uint32_t timeoutMs) {
  const uint32_t id = ThreadId();
  if (id == 0) return NamedMutexWait::Failed;
  if (handle->owner.load(std::memory_order_relaxed) == id) {  // the owner again: one more level
    ++handle->depth;
    return NamedMutexWait::Acquired;
  }
  // The uncontended case must stay a few instructions: no clock, no system call.
  uint32_t value = 0;
  if (!Word(handle->shared).compare_exchange_strong(value, id, std::memory_order_acquire,
                                                    std::memory_order_relaxed)) [[unlikely]] {
    const NamedMutexWait result = WaitContended(*handle, id, value, timeoutMs);
    if (result != NamedMutexWait::Acquired) return result;
  }
  handle->owner.store(id, std::memory_order_relaxed);
  return NamedMutexWait::Acquired;
}

bool ReleaseNamedMutex(NamedMutexHandle handle) {
  const uint32_t owner = handle->owner.load(std::memory_order_relaxed);
  if (owner == 0 || owner != ThreadId()) return false;
  if (handle->depth > 0) {
    --handle->depth;
    return true;
  }
  // Cleared before the word is free: the next owner may be a thread using this same handle.
  handle->owner.store(0, std::memory_order_relaxed);
  std::atomic_ref<uint32_t> word = Word(handle->shared);
  uint32_t value = owner;
  if (word.compare_exchange_strong(value, 0, std::memory_order_release, std::memory_order_relaxed)) {
    return true;
  }
  // Only a waiter setting the bit changes the word behind its owner.
  value = owner | kWaiters;
  if (word.compare_exchange_strong(value, 0, std::memory_order_release, std::memory_order_relaxed)) {
    FutexWakeOne(&handle->shared->word);
    return true;
  }
  return false;  // taken over by someone who thought this thread ended: not ours any more
}

void CloseNamedMutex(NamedMutexHandle handle) {
  if (handle == nullptr) return;
  // Closing is no release: the owner gives up every level at once, and the mutex counts as
  // abandoned, which the next waiter takes over. Owned through a handle another thread closes,
  // it stays its owner's until that thread ends, or until its process holds no handle of the name.
  const uint32_t owner = handle->owner.load(std::memory_order_relaxed);
  if (owner != 0 && owner == ThreadId()) {
    std::atomic_ref<uint32_t> word = Word(handle->shared);
    uint32_t value = word.load(std::memory_order_relaxed);
    while ((value & kIdMask) == owner && (value & kAbandoned) == 0) {
      if (word.compare_exchange_weak(value, kAbandoned | (value & kWaiters), std::memory_order_release,
                                     std::memory_order_relaxed)) {
        if (value & kWaiters) FutexWakeOne(&handle->shared->word);
        break;
      }
    }
  }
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

bool UserNamedMutexDirectory(const char* folder, char* path, size_t size) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const int length =
      IsRuntimeDirectory(runtime)
          ? std::snprintf(path, size, "%s/%s", runtime, folder)
          : std::snprintf(path, size, "/tmp/%s-%u", folder, static_cast<unsigned>(::geteuid()));
  if (length >= 0 && static_cast<size_t>(length) < size) return true;
  errno = ENAMETOOLONG;
  return false;
}

bool UseUserNamedMutexDirectory(const char* folder) {
  char path[PATH_MAX];
  return UserNamedMutexDirectory(folder, path, sizeof path) && SetNamedMutexDirectory(path);
}

bool UsePrivateNamedMutexDirectory(const char* folder) {
  if (g_privateDirectory[0] != '\0') return false;
  char base[PATH_MAX];
  if (!UserDirectory(folder, base)) return false;
  RemoveAbandonedDirectories(base);
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/%s%ld-XXXXXX", base, kPrivatePrefix,
                                   static_cast<long>(::getpid()));
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) return false;
  if (::mkdtemp(path) == nullptr) return false;
  if (!MakePrivateDirectory(path)) {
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
  RemoveDirectoryOfLocks(g_privateDirectory);
  CopyPath(g_directory, g_directoryBeforePrivate);
  g_privateDirectory[0] = '\0';
}
