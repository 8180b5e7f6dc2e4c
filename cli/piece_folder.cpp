#include "cli/piece_folder.h"

#include <vector>

#include "cli/folder_system.h"

namespace {

// The path without the separators at its end, unless they are all it is (the root).
std::string WithoutTrailingSeparators(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && IsPathSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// The folder above path ("a/b" of "a/b/c", "/" of "/a"); "" when it is the current folder.
std::string Parent(const std::string& path) {
  size_t slash = path.size();
  while (slash > 0 && !IsPathSeparator(path[slash - 1])) --slash;
  if (slash == 0) return "";
  return WithoutTrailingSeparators(path.substr(0, slash));
}

}  // namespace

bool ReadyPieceFolder(const std::string& folder, bool make, bool& missing, std::string& error) {
  std::vector<std::string> toMake;  // the missing folders, the deepest first
  std::string at = WithoutTrailingSeparators(folder);
  for (;;) {
    PathKind kind = PathKind::Missing;
    std::string reason;
    if (!KindOfPath(at, kind, reason)) {
      error = folder + ": " + reason;
      return false;
    }
    if (kind == PathKind::Other) {
      error = at == WithoutTrailingSeparators(folder) ? folder + ": not a folder"
                                                      : folder + ": " + at + " is not a folder";
      return false;
    }
    if (kind == PathKind::Folder) break;
    toMake.push_back(at);
    const std::string parent = Parent(at);
    if (parent.empty() || parent == at) break;  // the current folder, or a root, which are there
    at = parent;
  }
  missing = !toMake.empty();
  for (auto made = toMake.rbegin(); make && made != toMake.rend(); ++made) {
    std::string reason;
    if (!MakeOneFolder(*made, reason)) {
      error = *made + ": cannot be made (" + reason + ")";
      return false;
    }
  }
  return true;
}
