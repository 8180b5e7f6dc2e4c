#pragma once
// What the command line asks of the system about folders: what stands at a path, and the making
// of one folder. One file for each system (posix/, win32/).

#include <string>

enum class PathKind { Folder, Missing, Other };

// Whether c separates the parts of a path: '/' on Linux, '/' and '\' on Windows.
bool IsPathSeparator(char c);
// What stands at path, links followed: a path below a file counts as missing (the file is what
// is found above it). False with the system's reason when that cannot be told.
bool KindOfPath(const std::string& path, PathKind& kind, std::string& reason);
// Makes one folder with the mode a plain mkdir gives; one that came to be there meanwhile is no
// failure. False with the system's reason.
bool MakeOneFolder(const std::string& path, std::string& reason);
