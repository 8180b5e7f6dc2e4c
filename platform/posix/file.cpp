#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

int Descriptor(const File& file) { return static_cast<int>(file.handle); }

}  // namespace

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

bool WriteSystemFile(intptr_t handle, const void* source, uint32_t count, uint32_t& written) {
  for (;;) {
    const ssize_t n = ::write(static_cast<int>(handle), source, count);
    if (n > 0) {
      written = static_cast<uint32_t>(n);
      return true;
    }
    if (n == 0 || errno != EINTR) return false;
  }
}

bool CloseSystemFile(intptr_t handle) { return ::close(static_cast<int>(handle)) == 0; }

bool OpenFileForReading(File& file, const char* path) {
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  return AttachFile(file, descriptor, false);
}

bool OpenFileForWriting(File& file, const char* path) {
  const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  return AttachFile(file, descriptor, true);
}

bool TruncateFile(File& file) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return false;
  // A device has nothing to truncate, and an empty file is left alone: truncating a file makes
  // some file systems write it out at its close.
  if (!S_ISREG(status.st_mode) || status.st_size == 0) return true;
  return ::ftruncate(Descriptor(file), 0) == 0 && ::lseek(Descriptor(file), 0, SEEK_SET) == 0;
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
