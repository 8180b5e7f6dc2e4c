#include "platform/output_file.h"

#include "platform/output_file_system.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool Copy(char (&destination)[kOutputPathSize], const char* source) {
  if (std::strlen(source) >= kOutputPathSize) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::strcpy(destination, source);
  return true;
}

// An open that only asks for the file's attributes, shared with every other open, so that it
// meets no lock of another program: a device and a disk file are told apart, and a file's index
// is read.
HANDLE OpenToLookAt(const char* path) {
  return CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsDevice(const char* path) {
  const HANDLE handle = OpenToLookAt(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(handle) != FILE_TYPE_DISK;
  CloseHandle(handle);
  return device;
}

// A new name in the folder of output.path, short, so that a long path still fits: "~" and eight
// hexadecimal digits, ".tmp".
bool CreateNewFileBeside(OutputFile& output) {
  const char* slash = std::strrchr(output.path, '\\');
  const char* other = std::strrchr(output.path, '/');
  if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
  const int folderLength = slash == nullptr ? 0 : static_cast<int>(slash - output.path + 1);
  DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    std::snprintf(output.newPath, kOutputPathSize, "%.*s~%08lx.tmp", folderLength, output.path,
                  static_cast<unsigned long>(seed));
    if (OpenNewFileForWriting(output.file, output.newPath)) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  output.newPath[0] = '\0';
  return false;
}

}  // namespace

bool OpenOutputFile(OutputFile& output, const char* path) {
  output.path[0] = output.newPath[0] = '\0';
  if (!Copy(output.path, path)) return false;
  // The standard output and devices (NUL) are written where they stand.
  if (std::strcmp(path, kStandardOutputPath) == 0 || IsDevice(path)) {
    return OpenFileForWriting(output.file, path);
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);  // what an open of a folder for writing says
    return false;
  }
  return CreateNewFileBeside(output);
}

bool GetOutputTargetIdentity(const OutputFile& output, FileIdentity& identity, bool& exists) {
  exists = true;
  if (output.newPath[0] == '\0') return GetFileIdentity(output.file, identity);
  const HANDLE handle = OpenToLookAt(output.path);
  if (handle == INVALID_HANDLE_VALUE) {
    exists = false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return false;
  identity.device = information.dwVolumeSerialNumber;
  identity.inode =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

Publication RenameNewFile(const char* from, const char* to, bool replace) {
  if (MoveFileExA(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0)) return Publication::Published;
  const DWORD error = GetLastError();
  const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  return !replace && taken ? Publication::NameTaken : Publication::Failed;
}

void RemoveNewFile(const char* path) { DeleteFileA(path); }
