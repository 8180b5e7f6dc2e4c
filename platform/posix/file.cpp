#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that a frame walk over a file in the page cache costs one system call per
// quarter megabyte, small enough to stay in the cache while it is walked.
constexpr uint32_t kReadBufferSize = 256 * 1024;
// A cut writes its output in pieces of this size.
constexpr uint32_t kWriteBufferSize = 1024 * 1024;

int Descriptor(const File& file) { return static_cast<int>(file.handle); }

bool Attach(File& file, int descriptor, bool writing) {
  const uint32_t size = writing ? kWriteBufferSize : kReadBufferSize;
  auto* buffer = static_cast<uint8_t*>(std::malloc(size));
  if (buffer == nullptr) {
    ::close(descriptor);
    return false;
  }
  file = File{};
  file.handle = descriptor;
  file.writing = writing;
  file.buffer = buffer;
  file.bufferSize = size;
  return true;
}

// Writes size bytes; returns how many went out before a failure, which puts the file in error.
uint32_t WriteAll(File& file, const uint8_t* data, uint32_t size) {
  uint32_t done = 0;
  while (done < size && !file.writeError) {
    const ssize_t n = ::write(Descriptor(file), data + done, size - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      file.writeError = true;
    }
  }
  return done;
}

// Writes all of the buffer; on failure the file stays in error and the buffer is dropped.
bool Flush(File& file) {
  WriteAll(file, file.buffer, file.bufferFill);
  file.bufferFill = 0;
  return !file.writeError;
}

// One read at a position, retried when interrupted: the count that came, 0 at the end of the
// file or on an error, which sets readError.
uint32_t ReadAt(File& file, void* destination, uint32_t count, uint64_t position) {
  for (;;) {
    const ssize_t n = ::pread(Descriptor(file), destination, count, static_cast<off_t>(position));
    if (n >= 0) return static_cast<uint32_t>(n);
    if (errno != EINTR) {
      file.readError = true;
      return 0;
    }
  }
}

// Empties the buffer; it then starts at the logical position.
void EmptyBuffer(File& file) {
  file.bufferStart += file.bufferPos;
  file.bufferPos = 0;
  file.bufferFill = 0;
}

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
// file is locked; the flag is cleared, so that reads and writes wait as usual. A device or a FIFO
// is not locked: its lock would shut a second writer out of /dev/null, where nothing can be spoilt.
bool Ready(int descriptor, bool writing) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  const bool regular = S_ISREG(status.st_mode);
  if (!writing && !regular) return false;
  if (regular && !LockWholeFile(descriptor, writing)) return false;
  const int flags = ::fcntl(descriptor, F_GETFL);
  return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Opens without waiting: a FIFO opened plainly waits for its other end, for ever when none comes,
// and no stop request could end that wait. With O_NONBLOCK a FIFO opens for reading at once (to be
// refused, not being a regular file) and opens for writing only when a reader is there already.
bool Open(File& file, const char* path, int flags, bool writing) {
  const int descriptor = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  if (!Ready(descriptor, writing)) {
    ::close(descriptor);
    return false;
  }
  return Attach(file, descriptor, writing);
}

}  // namespace

bool OpenFileForReading(File& file, const char* path) {
  return Open(file, path, O_RDONLY, false);
}

bool OpenFileForWriting(File& file, const char* path) {
  return Open(file, path, O_WRONLY | O_CREAT, true);
}

bool TruncateFile(File& file) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return false;
  // A device has nothing to truncate, and an empty file is left alone: truncating a file makes
  // some file systems write it out at its close.
  if (!S_ISREG(status.st_mode) || status.st_size == 0) return true;
  return ::ftruncate(Descriptor(file), 0) == 0 && ::lseek(Descriptor(file), 0, SEEK_SET) == 0;
}

bool CloseFile(File& file) {
  if (!IsFileOpen(file)) return true;
  bool written = !file.writing || Flush(file);
  if (::close(Descriptor(file)) != 0 && file.writing) written = false;
  std::free(file.buffer);
  file = File{};
  return written;
}

bool IsFileOpen(const File& file) { return file.handle >= 0; }

bool RefillFileBuffer(File& file) {
  EmptyBuffer(file);
  file.bufferFill = ReadAt(file, file.buffer, file.bufferSize, file.bufferStart);
  return file.bufferFill > 0;
}

uint32_t ReadFileBytesSlowly(File& file, void* destination, uint32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t done = 0;
  while (done < count) {
    if (file.bufferPos >= file.bufferFill && count - done >= file.bufferSize) {
      // A run as large as the buffer goes straight to the caller, without a copy in between.
      EmptyBuffer(file);
      const uint32_t got = ReadAt(file, out + done, count - done, file.bufferStart);
      if (got == 0) break;
      file.bufferStart += got;
      done += got;
      continue;
    }
    if (file.bufferPos >= file.bufferFill && !RefillFileBuffer(file)) break;
    const uint32_t chunk = std::min(count - done, file.bufferFill - file.bufferPos);
    std::memcpy(out + done, file.buffer + file.bufferPos, chunk);
    file.bufferPos += chunk;
    done += chunk;
  }
  return done;
}

uint32_t WriteFileBytes(File& file, const void* source, uint32_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  uint32_t done = 0;
  // A run of half the buffer or more, with nothing buffered before it, goes straight out.
  if (file.bufferFill == 0 && count >= file.bufferSize / 2) return WriteAll(file, in, count);
  while (done < count) {
    if (file.writeError) break;
    if (file.bufferFill == file.bufferSize && !Flush(file)) break;
    const uint32_t chunk = std::min(count - done, file.bufferSize - file.bufferFill);
    std::memcpy(file.buffer + file.bufferFill, in + done, chunk);
    file.bufferFill += chunk;
    done += chunk;
  }
  return done;
}

uint32_t PeekFileBytes(File& file, uint64_t position, void* destination, uint32_t count) {
  // Served from the buffer when it holds the whole run, as a look-ahead nearly always is.
  if (position >= file.bufferStart && position - file.bufferStart + count <= file.bufferFill) {
    std::memcpy(destination, file.buffer + (position - file.bufferStart), count);
    return count;
  }
  uint32_t done = 0;
  while (done < count) {
    const uint32_t got =
        ReadAt(file, static_cast<uint8_t*>(destination) + done, count - done, position + done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

uint64_t FilePosition(const File& file) { return file.bufferStart + file.bufferPos; }

bool SeekFileSlowly(File& file, int64_t distance, SeekOrigin origin, uint64_t& newPosition) {
  const int64_t base = origin == SeekOrigin::Begin ? 0 : static_cast<int64_t>(FilePosition(file));
  if (distance < -base) return false;
  const uint64_t target = static_cast<uint64_t>(base + distance);
  if (target >= file.bufferStart && target - file.bufferStart <= file.bufferFill) {
    file.bufferPos = static_cast<uint32_t>(target - file.bufferStart);
  } else {
    file.bufferStart = target;
    file.bufferPos = 0;
    file.bufferFill = 0;
  }
  newPosition = target;
  return true;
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
