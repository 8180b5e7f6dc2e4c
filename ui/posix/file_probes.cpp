#include "ui/file_probes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/output_file.h"

namespace {

// Whether another open file description holds a lock on the file that one of `type` would meet.
bool LockedByAnother(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::string WhyNotReadable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  std::string why;
  if (::fstat(fd, &status) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    why = "not a regular file";
  } else if (LockedByAnother(fd, F_RDLCK)) {
    why = "another program is writing it";
  }
  ::close(fd);
  return why;
}

// kStandardOutputPath is /dev/stdout, which the probes below follow to the standard output.
// A regular file is replaced only when it could be opened for writing, so it is probed with an
// open that changes nothing; for a name where none is, the cut makes a new file in its folder and
// renames it, so the folder is what must take it.
std::string WhyNotWritable(const std::string& input, const std::string& output) {
  if (SameFile(input, output)) return "is the input file";
  struct stat status {};
  if (::stat(output.c_str(), &status) == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? "a pipe that nobody reads" : std::strerror(errno);
    ::close(fd);
    if (!S_ISREG(status.st_mode)) return "";
  }
  const size_t slash = output.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

std::string SystemErrorText(uint32_t code) { return std::strerror(static_cast<int>(code)); }

bool StandardOutputReaderGone() {
  // The write end of a pipe whose readers have all closed it polls as an error; so does a
  // socket that the other side closed.
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  return ::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0;
}
