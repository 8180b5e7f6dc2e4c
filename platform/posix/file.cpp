#include "platform/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

int Descriptor(const File& file) { return static_cast<int>(file.handle); }

// Locks the whole file, however far it grows, for as long as this open file description stays
// open, and does not wait: a reader keeps writers out and a writer keeps everyone out, so that two
// cuts never write one file and no load or cut reads a file that a cut is writing.
bool LockWholeFile(int descriptor, bool writing) {
  struct flock region {};
  region.l_type = writing ? F_WRLCK : F_RDLCK;
  region.l_whence = SEEK_SET;  // l_start 0 and l_len 0: from the start to any end
  return ::fcntl(descriptor, F_OFD_SETLK, &region) == 0;
}

// Makes a descriptor opened with O_NONBLOCK usable: only a regular file is read, and a regular
// file is locked; the flag is cleared, so that reads wait as usual. A device or a FIFO is not
// locked (its lock would shut a second writer out of /dev/null, where nothing can be spoilt), and
// keeps the flag: a write to it that finds no room waits in poll, where a stop can end the wait.
bool Ready(int descriptor, bool writing) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  const bool regular = S_ISREG(status.st_mode);
  if (!writing && !regular) return false;
  if (regular && !LockWholeFile(descriptor, writing)) return false;
  if (writing && !regular) return true;
  const int flags = ::fcntl(descriptor, F_GETFL);
  return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A wait is cut into slices of this length, between which the file's keepWaiting is asked.
constexpr int kWriteWaitSliceMs = 10;

// Waits until a write can go on: false when keepWaiting said no, or poll failed.
bool WaitForRoom(File& file) {
  pollfd room{Descriptor(file), POLLOUT, 0};
  const WriteWait& wait = file.writeWait;
  for (;;) {
    if (wait.keepWaiting != nullptr && !wait.keepWaiting(wait.context)) {
      file.writeStopped = true;
      return false;
    }
    // An error or a hang-up polls ready too: the next write tells it.
    const int ready = ::poll(&room, 1, wait.keepWaiting != nullptr ? kWriteWaitSliceMs : -1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Opens without waiting: a FIFO opened plainly waits for its other end, for ever when none comes,
// and no stop request could end that wait. With O_NONBLOCK a FIFO opens for reading at once (to be
// refused, not being a regular file) and opens for writing only when a reader is there already.
bool Open(File& file, const char* path, int flags, bool writing, uint32_t bufferSize) {
  const int descriptor = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  if (!Ready(descriptor, writing)) {
    ::close(descriptor);
    return false;
  }
  return AttachFile(file, descriptor, writing, bufferSize);
}

}  // namespace

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

bool ReadSystemFile(intptr_t handle, void* destination, uint32_t count, uint64_t position,
                    uint32_t& got) {
  for (;;) {
    const ssize_t n =
        ::pread(static_cast<int>(handle), destination, count, static_cast<off_t>(position));
    if (n >= 0) {
      got = static_cast<uint32_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool WriteSystemFile(File& file, const void* source, uint32_t count, uint32_t& written) {
  for (;;) {
    const ssize_t n = ::write(Descriptor(file), source, count);
    if (n > 0) {
      written = static_cast<uint32_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno == EAGAIN) {
      if (!WaitForRoom(file)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

bool WriteSystemFileAt(intptr_t handle, const void* source, uint32_t count, uint64_t position,
                       uint32_t& written) {
  for (;;) {
    const ssize_t n =
        ::pwrite(static_cast<int>(handle), source, count, static_cast<off_t>(position));
    if (n >= 0) {
      written = static_cast<uint32_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

void RestoreStandardOutput(const File& file) {
  const int flags = ::fcntl(Descriptor(file), F_GETFL);
  if (flags >= 0) ::fcntl(Descriptor(file), F_SETFL, flags & ~O_NONBLOCK);
}

bool CloseSystemFile(intptr_t handle) { return ::close(static_cast<int>(handle)) == 0; }

void AdviseSequentialReads(intptr_t handle) {
  ::posix_fadvise(static_cast<int>(handle), 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool ReserveSystemFileSpace(intptr_t handle, uint64_t size) {
  // Keeping the size as it is, a stopped or failed copy leaves exactly the bytes it wrote.
  return ::fallocate(static_cast<int>(handle), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) ==
         0;
}

bool GiveBackSystemFileSpace(intptr_t handle, uint64_t reserved) {
  // Cutting a file to its own size frees the blocks that lie beyond it.
  struct stat status {};
  if (::fstat(static_cast<int>(handle), &status) != 0) return false;
  if (static_cast<uint64_t>(status.st_size) >= reserved) return true;
  return ::ftruncate(static_cast<int>(handle), status.st_size) == 0;
}

bool OpenFileForReading(File& file, const char* path, uint32_t bufferSize) {
  return Open(file, path, O_RDONLY, false, bufferSize);
}

const char kStandardOutputPath[] = "/dev/stdout";

bool OpenFileForWriting(File& file, const char* path) {
  if (std::strcmp(path, kStandardOutputPath) == 0) {
    // A duplicate, so that the close leaves the process its standard output. Opening the name
    // again would start a new file description: at the file's start, without O_APPEND, and
    // refused for a socket.
    const int duplicate = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0 || !AttachStandardOutput(file, duplicate)) return false;
    // A pipe or a socket waits in poll, as a FIFO does (Ready); the description is shared with
    // whoever gave it, so the close makes it blocking again.
    struct stat status {};
    const int flags = ::fcntl(duplicate, F_GETFL);
    if (::fstat(duplicate, &status) == 0 && !S_ISREG(status.st_mode) && flags >= 0 &&
        (flags & O_NONBLOCK) == 0 && ::fcntl(duplicate, F_SETFL, flags | O_NONBLOCK) == 0) {
      file.madeNonBlocking = true;
    }
    return true;
  }
  return Open(file, path, O_WRONLY | O_CREAT, true, kWriteBufferSize);
}

bool OpenNewFileForWriting(File& file, const char* path) {
  return Open(file, path, O_WRONLY | O_CREAT | O_EXCL, true, kWriteBufferSize);
}

bool GetFileSize(const File& file, uint64_t& size) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return false;
  size = static_cast<uint64_t>(status.st_size);
  return true;
}

bool GetFileIdentity(const File& file, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return false;
  identity = FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

bool GetFileStamp(const File& file, FileStamp& stamp) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return false;
  stamp.identity = FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  stamp.size = static_cast<uint64_t>(status.st_size);
  stamp.modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.changed = static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
  return true;
}
