/*
 * Answers the same questions about folders through the Windows API, taking paths in the process's
 * code page and turning error codes into text with SystemText.
 */
#include "cli/folder_system.h"

#include <windows.h>

#include "ui/win32/system_text.h"

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool KindOfPath(const std::string& path, PathKind& kind, std::string& reason) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::Other;
    return true;
  }
  const DWORD error = GetLastError();
  // A path below a file is not found either: the walk up finds the file.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_DIRECTORY) {
    kind = PathKind::Missing;
    return true;
  }
  reason = SystemText(error);
  return false;
}

bool MakeOneFolder(const std::string& path, std::string& reason) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  // Read before KindOfPath runs, since its own system call may replace the last error.
  const DWORD error = GetLastError();
  PathKind kind = PathKind::Missing;
  std::string ignored;
  // A folder already there counts as made, also when another process made it first; a file of that
  // name is refused.
  if (error == ERROR_ALREADY_EXISTS && KindOfPath(path, kind, ignored) && kind == PathKind::Folder) {
    return true;
  }
  reason = SystemText(error);
  return false;
}
