/*
 * Backs each object with one anonymous memfd that stays open from construction to destruction,
 * reached by others through its /proc path. Set and Content work at explicit offsets, so they
 * neither use nor move the descriptor's file position.
 */
#include "tests/fuzz/memory_file.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MemoryFile::MemoryFile(const char* name) {
  fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    std::perror("memfd_create");
    std::exit(2);
  }
  path = "/proc/self/fd/" + std::to_string(fd);
}

MemoryFile::~MemoryFile() { close(fd); }

void MemoryFile::Set(const uint8_t* data, size_t size) {
  // Emptying first drops the old tail, so a short input never keeps bytes of a longer one before
  // it.
  if (ftruncate(fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

std::vector<uint8_t> MemoryFile::Content() const {
  struct stat status {};
  if (fstat(fd, &status) != 0) std::abort();
  std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  return bytes;
}
