/*
 * Stands in front of pread: FailFrom stores a file's device and inode with the first failing
 * offset, and the wrapper compares each descriptor with them before it passes a read on.
 */
#include "tests/faults/failing_reads.h"

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

extern "C" ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);

namespace {

// Set before the job that reads starts and cleared after it ended: no reader sees them change.
std::atomic<bool> g_failing{false};
dev_t g_device;
ino_t g_inode;
uint64_t g_from;

}  // namespace

extern "C" ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset) {
  struct stat status {};
  if (g_failing.load(std::memory_order_acquire) && fstat(fd, &status) == 0 &&
      status.st_dev == g_device && status.st_ino == g_inode) {
    const auto at = static_cast<uint64_t>(offset);
    if (at >= g_from) {
      errno = EIO;
      return -1;
    }
    // With g_from 1000, a read of 400 bytes at 800 is cut to 200.
    if (at + count > g_from) count = static_cast<size_t>(g_from - at);
  }
  return __real_pread(fd, buffer, count, offset);
}

namespace failing_reads {

void FailFrom(const std::string& path, uint64_t offset) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return;
  g_device = status.st_dev;
  g_inode = status.st_ino;
  g_from = offset;
  // Stored last, with release order, so a reader that sees the flag also sees the three values.
  g_failing.store(true, std::memory_order_release);
}

void Heal() { g_failing.store(false, std::memory_order_release); }

}  // namespace failing_reads
