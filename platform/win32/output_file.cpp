#include "platform/output_file.h"

#include "platform/file_system.h"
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

// Sets or clears the mark that has the system remove the file once its last handle closes.
bool MarkForDeletion(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool IsDevice(const char* path) {
  const HANDLE handle = OpenToLookAt(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(handle) != FILE_TYPE_DISK;
  CloseHandle(handle);
  return device;
}

// A new name in the folder of output.path, short, so that a long path still fits: "~" and eight
// hexadecimal digits, ".tmp". The file is marked for deletion as soon as it is made, so that the
// system removes it when the process's handles close, also when the process is killed; the publish
// takes the mark away just before it names the file. DELETE access is what the mark needs.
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
    const HANDLE handle =
        CreateFileA(output.newPath, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_EXISTS) break;
      continue;
    }
    if (!MarkForDeletion(handle, true)) {
      const DWORD error = GetLastError();
      CloseHandle(handle);
      DeleteFileA(output.newPath);
      SetLastError(error);
      break;
    }
    // A failed attach closes the handle, and the mark removes the file.
    if (AttachFile(output.file, reinterpret_cast<intptr_t>(handle), true, kWriteBufferSize)) return true;
    break;
  }
  output.newPath[0] = '\0';
  return false;
}

// A file that stands at the name is replaced only when the user could have opened it for writing
// (a read-only file, or one the user's rights keep from writing, is refused as such an open is):
// the probe opens it so, sharing it with every other open, and closes it at once. The read-only
// mark is looked at first, since Wine keeps it in the mode bits that its root user passes.
bool MayReplace(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return true;
  }
  return GetLastError() != ERROR_ACCESS_DENIED;
}

Publication Rename(const char* from, const char* to, bool replace) {
  if (MoveFileExA(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0)) return Publication::Published;
  const DWORD error = GetLastError();
  const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  if (!replace && taken) return Publication::NameTaken;
  NoteNamingError(static_cast<int>(error));
  return Publication::Failed;
}

// Windows has no symbolic links that a user makes as a rule, and its new file is removed by the
// system, so the named kind is the only kind and replaceLinks changes nothing.
bool OpenOutput(OutputFile& output, const char* path, bool replaceLinks) {
  output = OutputFile{};
  output.replaceLinks = replaceLinks;
  NoteNamingError(0);
  if (!Copy(output.path, path)) return false;
  // The standard output and devices (NUL) are written where they stand.
  if (std::strcmp(path, kStandardOutputPath) == 0 || IsDevice(path)) {
    output.direct = true;
    return OpenFileForWriting(output.file, path);
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);  // what an open of a folder for writing says
    return false;
  }
  return MayReplace(path) && CreateNewFileBeside(output);
}

}  // namespace

bool OpenOutputFile(OutputFile& output, const char* path, bool replaceLinks) {
  const bool opened = OpenOutput(output, path, replaceLinks);
  NoteOpeningError(opened ? 0 : static_cast<int>(GetLastError()));
  return opened;
}

bool OpenNamedOutputFile(OutputFile& output, const char* path, bool replaceLinks) {
  return OpenOutputFile(output, path, replaceLinks);
}

bool GetOutputTargetIdentity(const OutputFile& output, FileIdentity& identity, bool& exists) {
  exists = true;
  if (output.direct) return GetFileIdentity(output.file, identity);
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

// A second handle keeps the file while the first is written out and closed: a close that finds no
// room leaves the mark, and the last close removes the file; else the mark goes and the file is
// renamed onto the name.
Publication PublishNewFile(OutputFile& output, bool replace) {
  HANDLE kept = nullptr;
  const HANDLE process = GetCurrentProcess();
  const bool duplicated = DuplicateHandle(process, reinterpret_cast<HANDLE>(output.file.handle), process,
                                          &kept, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0;
  const bool written = CloseFile(output.file) && duplicated;
  const bool unmarked = written && MarkForDeletion(kept, false);
  if (duplicated) CloseHandle(kept);
  if (!unmarked) return Publication::Failed;
  const Publication published = Rename(output.newPath, output.path, replace);
  if (published != Publication::Published) RemoveNewFile(output.newPath);
  return published;
}

void RemoveNewFile(const char* path) { DeleteFileA(path); }
