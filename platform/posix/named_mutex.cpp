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
#include <mutex>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// A name is a file in a private directory of the user, and the mutex is two open-file-description
// locks on it (fcntl's F_OFD_ commands). Every handle opens the file for a description of its own:
// - each handle holds a read lock on byte 0, so "some process has a handle" is "someone holds a
//   lock on byte 0". A Create takes a write lock there, which it gets only when no handle exists
//   anywhere, and turns it into the read lock;
// - the owner holds a write lock on byte 1. Locks of two descriptions conflict also when one
//   process holds both, so two handles in one process keep their threads apart as two processes'
//   handles do.
// The kernel drops a description's locks with its last descriptor: closing a handle, or the death
// of its process, frees the mutex and, with the last handle, the name. A child of fork shares its
// parent's descriptions, and with them their locks, until it runs another program (they are
// close-on-exec): it must not use the handles it inherited.
//
// The state is the kernel's locks alone: the file's bytes are never read or written, nor is the
// file mapped. Another process of the user that cuts the file short, writes junk into it or
// removes it changes nothing for the handles: they go on taking turns. A Create or Open in this
// process finds the file that its handles hold, whatever the path holds now; in another process,
// a removed name is made again by the next Create, whose handles do not meet the old file's.
//
// The kernel knows handles, not threads: within the process, a handle remembers the thread that
// owns the mutex through it, and a thread that ends owning gives up, on its way out, what it owns,
// as a handle's close does (the mutex is abandoned; the next waiter takes it). The kernel's own
// blocking wait has no time limit, so a wait polls, with sleeps that start short and grow.

struct NamedMutex {
  int fd;
  // The file's identity: this thread's other handles of it are found by it.
  dev_t device;
  ino_t inode;
  // Where the file was when the handle was made: a Create or Open of the name in this process
  // finds the file through this handle, also once the name's file has been removed or replaced.
  char path[PATH_MAX];
  // The thread that owns the mutex through this handle, or is taking it through it; 0 when none.
  // Another thread waiting through the same handle waits for this to be 0 first: the file lock
  // belongs to the handle, and would let it in at once.
  std::atomic<uint32_t> owner;
  // Waits the owner made again through this handle, each to be undone by a release of its own;
  // touched only by the owner.
  uint32_t depth;
  // The process's list of open handles, for the thread that ends owning and for the wait that
  // would wait for itself; guarded by g_handlesLock.
  NamedMutex* previous;
  NamedMutex* next;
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

// The path of the name's file; false for a name that is not one file name, or no directory set.
bool LockFilePath(const char* name, char (&path)[PATH_MAX]) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  if (length == 0 || length > kNameMax || std::strchr(name, '/') != nullptr ||
      std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return false;
  }
  if (g_directory[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  const int total = std::snprintf(path, sizeof path, "%s/%s", g_directory, name);
  return total >= 0 && static_cast<size_t>(total) < sizeof path;
}

// Checked at every use of the directory: it may have been replaced since it was set.
bool DirectoryIsPrivate() { return IsPrivateDirectory(g_directory); }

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

// The bytes that the locks cover; the file itself may be empty. No lock of ours reaches past
// kOwnerByte, so a lock found there is some other program's (an older one under the same name
// locked the whole file), and an Open refuses to share a mutex it would misread.
constexpr off_t kHandleByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr off_t kForeignFrom = 2;

// Sets or clears a lock of length 1, or 0 for "to the end of the file", without waiting.
bool SetLock(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether a lock conflicts with taking that range for writing: another description's lock, since
// our own never conflicts.
bool LockHeld(int fd, off_t start, off_t length, bool& held) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  held = lock.l_type != F_UNLCK;
  return true;
}

bool IsBusy(int error) { return error == EAGAIN || error == EACCES; }

// The sleeps of one wait: short at first, for a mutex that is held a moment, then longer ones,
// so that a long wait costs little; the longest is how late a waiter may see the mutex free.
constexpr long kFirstSleepNs = 20 * 1000L;
constexpr long kLongestSleepNs = 10 * 1000000L;

struct Poll {
  timespec deadline;
  long sleepNs;
};

bool StartPoll(uint32_t timeoutMs, Poll& poll) {
  if (::clock_gettime(CLOCK_MONOTONIC, &poll.deadline) != 0) return false;
  poll.deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
  poll.deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (poll.deadline.tv_nsec >= 1000000000L) {
    poll.deadline.tv_sec += 1;
    poll.deadline.tv_nsec -= 1000000000L;
  }
  poll.sleepNs = kFirstSleepNs;
  return true;
}

// Sleeps the next sleep, never past the deadline; false once the deadline has passed (at once for
// a wait of 0 ms), or when the clock cannot be read, which would leave the wait no end.
bool Pause(Poll& poll) {
  timespec now;
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  const long long left = (static_cast<long long>(poll.deadline.tv_sec) - now.tv_sec) * 1000000000LL +
                         (poll.deadline.tv_nsec - now.tv_nsec);
  if (left <= 0) return false;
  const timespec sleep{0, left < poll.sleepNs ? static_cast<long>(left) : poll.sleepNs};
  ::nanosleep(&sleep, nullptr);  // woken early by a signal: the loop looks again, no harm
  poll.sleepNs = poll.sleepNs * 2 < kLongestSleepNs ? poll.sleepNs * 2 : kLongestSleepNs;
  return true;
}

// The process's open handles.
std::mutex g_handlesLock;
NamedMutex* g_handles = nullptr;

void List(NamedMutex* handle) {
  const std::lock_guard<std::mutex> guard(g_handlesLock);
  handle->next = g_handles;
  if (g_handles != nullptr) g_handles->previous = handle;
  g_handles = handle;
}

void Unlist(NamedMutex* handle) {
  const std::lock_guard<std::mutex> guard(g_handlesLock);
  if (handle->previous != nullptr) handle->previous->next = handle->next;
  if (handle->next != nullptr) handle->next->previous = handle->previous;
  if (g_handles == handle) g_handles = handle->next;
}

// Whether this process holds a handle of the name at that path.
bool ProcessHoldsName(const char* path) {
  const std::lock_guard<std::mutex> guard(g_handlesLock);
  for (const NamedMutex* handle = g_handles; handle != nullptr; handle = handle->next) {
    if (std::strcmp(handle->path, path) == 0) return true;
  }
  return false;
}

// A new description of the file that one of this process's handles of the name has open, found
// through that handle's descriptor, so that whatever someone put at the path since is passed
// over; -1 when the process has none (or no /proc to reach it through).
int OpenHeldFile(const char* path) {
  const std::lock_guard<std::mutex> guard(g_handlesLock);
  for (const NamedMutex* handle = g_handles; handle != nullptr; handle = handle->next) {
    if (std::strcmp(handle->path, path) != 0) continue;
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", handle->fd);
    return ::open(own, O_RDWR | O_CLOEXEC);
  }
  return -1;
}

// Whether the thread owns the mutex of this handle's file through another handle: waiting for it
// would wait for itself.
bool OwnsThroughAnotherHandle(const NamedMutex& handle, uint32_t id) {
  const std::lock_guard<std::mutex> guard(g_handlesLock);
  for (const NamedMutex* other = g_handles; other != nullptr; other = other->next) {
    if (other != &handle && other->device == handle.device && other->inode == handle.inode &&
        other->owner.load(std::memory_order_relaxed) == id) {
      return true;
    }
  }
  return false;
}

// What the thread still owns when it ends is abandoned, every level of it, as a close of those
// handles would abandon it; the handles stay open.
void AbandonOwnedBy(uint32_t id) {
  const std::lock_guard<std::mutex> guard(g_handlesLock);
  for (NamedMutex* handle = g_handles; handle != nullptr; handle = handle->next) {
    if (handle->owner.load(std::memory_order_relaxed) != id) continue;
    SetLock(handle->fd, F_UNLCK, kOwnerByte, 1);
    handle->depth = 0;
    handle->owner.store(0, std::memory_order_release);
  }
}

// The calling thread's id, and its end: the destructor of a thread-local object runs when the
// thread ends in a process that goes on (a process that ends takes its locks with it).
struct ThisThread {
  uint32_t id = 0;
  ~ThisThread() {
    if (id != 0) AbandonOwnedBy(id);
  }
};

thread_local ThisThread t_thread;

// A child of fork is a new thread in the copy of its parent's thread-local data.
void ForgetThreadIdInChild() { t_thread.id = 0; }

// 0 when the thread has no id (never on Linux as it is).
uint32_t ThreadId() {
  if (t_thread.id != 0) return t_thread.id;
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild) == 0;
  const pid_t id = ::gettid();
  if (!registered || id <= 0) return 0;
  t_thread.id = static_cast<uint32_t>(id);
  return t_thread.id;
}

// Takes the handle for the thread: free of other threads of this process that wait or own
// through it.
bool TakeHandle(NamedMutex& handle, uint32_t id, Poll& poll) {
  for (;;) {
    uint32_t free = 0;
    if (handle.owner.compare_exchange_strong(free, id, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
      return true;
    }
    if (!Pause(poll)) return false;
  }
}

// Takes the file's owner lock through the handle that the thread took.
NamedMutexWait TakeOwnerLock(const NamedMutex& handle, uint32_t id, Poll& poll) {
  for (;;) {
    if (SetLock(handle.fd, F_WRLCK, kOwnerByte, 1)) return NamedMutexWait::Acquired;
    if (!IsBusy(errno)) return NamedMutexWait::Failed;
    if (OwnsThroughAnotherHandle(handle, id)) return NamedMutexWait::Failed;
    if (!Pause(poll)) return NamedMutexWait::TimedOut;
  }
}

// Undoes a Create or Open that failed part way, errno left as the failing call set it.
void Discard(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
}

NamedMutexHandle NewHandle(int fd, const char (&path)[PATH_MAX]) {
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    Discard(fd);
    return nullptr;
  }
  auto* handle = new (std::nothrow) NamedMutex{fd, status.st_dev, status.st_ino, {}, {}, 0,
                                               nullptr, nullptr};
  if (handle == nullptr) {
    errno = ENOMEM;
    Discard(fd);
    return nullptr;
  }
  std::memcpy(handle->path, path, sizeof path);
  List(handle);
  return handle;
}

// How long an Open waits for a Create that holds the write lock of a new name: a few system calls,
// unless someone else's program holds it, and then the Open fails instead of waiting for ever.
constexpr uint32_t kCreatorWaitMs = 1000;

// The read lock of a handle, once a creator has let go of the write lock.
bool TakeHandleLock(int fd) {
  Poll poll{};
  if (!StartPoll(kCreatorWaitMs, poll)) return false;
  while (!SetLock(fd, F_RDLCK, kHandleByte, 1)) {
    if (!IsBusy(errno) || !Pause(poll)) return false;
  }
  return true;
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

// Whether the directory holds only lock files that no one holds a lock on, ours or another
// program's. A process of another PID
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
    unused = file >= 0 && LockHeld(file, 0, 0, held) && !held;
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
  // This process's own handles count whatever became of the file they hold.
  if (ProcessHoldsName(path)) return NamedMutexCreate::AlreadyExists;
  if (!DirectoryIsPrivate()) return NamedMutexCreate::Failed;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return NamedMutexCreate::Failed;
  if (!MakePrivateFile(fd)) {
    Discard(fd);
    return NamedMutexCreate::Failed;
  }
  // The write lock is only free when no handle exists anywhere. A stale file, one whose handles
  // are all gone, needs nothing done: no lock of theirs is left.
  if (!SetLock(fd, F_WRLCK, kHandleByte, 1)) {
    const bool busy = IsBusy(errno);
    Discard(fd);
    return busy ? NamedMutexCreate::AlreadyExists : NamedMutexCreate::Failed;
  }
  if (!SetLock(fd, F_RDLCK, kHandleByte, 1)) {  // converts without a gap
    Discard(fd);
    return NamedMutexCreate::Failed;
  }
  handle = NewHandle(fd, path);
  return handle != nullptr ? NamedMutexCreate::Created : NamedMutexCreate::Failed;
}

bool OpenNamedMutex(const char* name, NamedMutexHandle& handle) {
  char path[PATH_MAX];
  if (!LockFilePath(name, path)) return false;
  // The file this process holds first, so that its handles always meet, whatever someone did
  // to the file at the path; the checks below hold for it as for any other.
  int fd = OpenHeldFile(path);
  if (fd < 0 && DirectoryIsPrivate()) fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Looking before locking keeps a probe of a stale file from holding a lock that would make a
  // concurrent Create believe the name exists.
  bool exists = false;
  bool foreign = true;
  bool ok = IsRegularFile(fd) && LockHeld(fd, kHandleByte, 1, exists) && exists &&
            LockHeld(fd, kForeignFrom, 0, foreign) && !foreign && TakeHandleLock(fd);
  // The handles seen before may have closed while we waited; we must not be the only one.
  ok = ok && LockHeld(fd, kHandleByte, 1, exists) && exists;
  if (!ok) {
    Discard(fd);
    return false;
  }
  handle = NewHandle(fd, path);
  return handle != nullptr;
}

NamedMutexWait WaitNamedMutex(NamedMutexHandle handle, uint32_t timeoutMs) {
  const uint32_t id = ThreadId();
  if (id == 0) return NamedMutexWait::Failed;
  if (handle->owner.load(std::memory_order_relaxed) == id) {  // the owner again: one more level
    ++handle->depth;
    return NamedMutexWait::Acquired;
  }
  Poll poll{};
  if (!StartPoll(timeoutMs, poll)) return NamedMutexWait::Failed;
  if (!TakeHandle(*handle, id, poll)) return NamedMutexWait::TimedOut;
  const NamedMutexWait result = TakeOwnerLock(*handle, id, poll);
  if (result != NamedMutexWait::Acquired) handle->owner.store(0, std::memory_order_release);
  return result;
}

bool ReleaseNamedMutex(NamedMutexHandle handle) {
  const uint32_t owner = handle->owner.load(std::memory_order_relaxed);
  if (owner == 0 || owner != ThreadId()) return false;
  if (handle->depth > 0) {
    --handle->depth;
    return true;
  }
  // The lock goes before the handle is free: another thread taking the handle next takes the
  // lock again itself, and its lock must not be the one given up here.
  if (!SetLock(handle->fd, F_UNLCK, kOwnerByte, 1)) return false;
  handle->owner.store(0, std::memory_order_release);
  return true;
}

void CloseNamedMutex(NamedMutexHandle handle) {
  if (handle == nullptr) return;
  // Closing is no release: the descriptor takes both locks with it, so the ownership through this
  // handle, every level of it, is abandoned, whichever thread closes it, and the next waiter
  // takes the mutex over; the name goes with the last handle.
  Unlist(handle);
  ::close(handle->fd);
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
