// Loaded into trimmox-cli with LD_PRELOAD by the stop tests, so that a stop comes in the middle
// of a copy however fast the disk is: the TRIMMOX_STOP_AT_WRITE-th write of a large block (the
// copy's chunks; the program's texts are short) first sends the process the signal
// TRIMMOX_STOP_SIGNAL, then waits long enough for the program to ask its job to stop.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr size_t kLargeWrite = 64 * 1024;
constexpr useconds_t kTimeToAsk = 300 * 1000;

std::atomic<int> largeWrites{0};

int Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (count >= kLargeWrite && ++largeWrites == Variable("TRIMMOX_STOP_AT_WRITE")) {
    kill(getpid(), Variable("TRIMMOX_STOP_SIGNAL"));
    usleep(kTimeToAsk);
  }
  return real(fd, bytes, count);
}
