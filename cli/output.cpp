#include "cli/output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/file_probes.h"

namespace {

// The dead end is /dev/null open for reading only: a write to it fails with EBADF, as to a closed
// descriptor.
int g_deadEnd = -1;
int g_firstError = 0;  // errno of the first write that failed
volatile sig_atomic_t g_brokenOff = 0;

}  // namespace

#ifdef _WIN32
// Windows has no SIGPIPE, and the C runtime keeps descriptors 0 to 2 for the standard streams
// whether the program was given their handles or not: only the dead end is needed.
void PrepareStandardStreams() { g_deadEnd = ::_open("NUL", _O_RDONLY | _O_NOINHERIT); }
#else
void PrepareStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // The lower ones are open by now, so the lowest free number is this one.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDONLY);
  }
  g_deadEnd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::signal(SIGPIPE, SIG_IGN);
}
#endif

bool PrintOut(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vprintf(format, arguments);
  va_end(arguments);
  if (written < 0 && g_firstError == 0) g_firstError = errno;
  return written >= 0 && !std::ferror(stdout);
}

void BreakOffOutput() {
  g_brokenOff = 1;
  if (g_deadEnd >= 0) ::dup2(g_deadEnd, STDOUT_FILENO);
}

bool FinishOutput() {
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return true;
  // A failure inside a write that did not go through PrintOut (the usage text) left no errno.
  const int error = g_firstError != 0 ? g_firstError : !flushed ? errno : EIO;
  // Windows tells a reader that went away by no errno of its own (a write fails with EINVAL or
  // without one), so the pipe itself is asked.
  if (!g_brokenOff && error != EPIPE && !StandardOutputReaderGone()) {
    std::fprintf(stderr, "trimmox-cli: cannot write to standard output: %s\n", std::strerror(error));
  }
  return false;
}
