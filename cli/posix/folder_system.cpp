/*
 * Classifies what a path names and makes one folder at a time, telling failures in the system's
 * own words.
 */
#include "cli/folder_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

bool IsPathSeparator(char c) { return c == '/'; }

bool KindOfPath(const std::string& path, PathKind& kind, std::string& reason) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    kind = S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::Other;
    return true;
  }
  // An absent path is an answer, not a failure: reason stays untouched.
  if (errno == ENOENT || errno == ENOTDIR) {
    kind = PathKind::Missing;
    return true;
  }
  reason = std::strerror(errno);
  return false;
}

bool MakeOneFolder(const std::string& path, std::string& reason) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Kept because the stat in KindOfPath may overwrite errno.
  const int error = errno;
  PathKind kind = PathKind::Missing;
  std::string ignored;
  if (error == EEXIST && KindOfPath(path, kind, ignored) && kind == PathKind::Folder) return true;
  reason = std::strerror(error);
  return false;
}
