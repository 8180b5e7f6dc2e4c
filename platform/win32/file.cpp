#include "platform/file.h"

#include <windows.h>

#include <cstring>

#include "platform/file_system.h"

// Readers share a file with readers only: while the input of a cut is held open for reading, an
// output path that names the same file, through any name or hard link, cannot be opened at all.

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
HANDLE Handle(const File& file) { return Handle(file.handle); }

// Regular files are disk files; consoles, the NUL device and pipes are not.
bool IsDiskFile(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

bool Attach(File& file, HANDLE handle, bool writing, uint32_t bufferSize) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  return AttachFile(file, reinterpret_cast<intptr_t>(handle), writing, bufferSize);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{information.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) |
                          information.nFileIndexLow};
}

// The size and the identity of the open file are asked for with the attributes right.
bool OpenForWriting(File& file, const char* path, DWORD disposition) {
  const HANDLE handle = CreateFileA(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Attach(file, handle, true, kWriteBufferSize);
}

}  // namespace

uint32_t LastSystemError() { return GetLastError(); }

bool ReadSystemFile(intptr_t handle, void* destination, uint32_t count, uint64_t position,
                    uint32_t& got) {
  // A read with a position of its own; the handle's file position is never relied on.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD read = 0;
  if (ReadFile(Handle(handle), destination, count, &read, &at)) {
    got = read;
    return true;
  }
  // A positioned read at or past the end fails with this error instead of returning 0 bytes.
  if (GetLastError() != ERROR_HANDLE_EOF) return false;
  got = 0;
  return true;
}

// Pipes block their writer here: a stop waits until the reader reads or goes away.
bool WriteSystemFile(File& file, const void* source, uint32_t count, uint32_t& written) {
  DWORD done = 0;
  if (!WriteFile(Handle(file), source, count, &done, nullptr)) return false;
  written = done;
  return true;
}

// A write with a position of its own moves the handle's position behind it: the plain writes that
// follow go on from where they stood.
bool WriteSystemFileAt(intptr_t handle, const void* source, uint32_t count, uint64_t position,
                       uint32_t& written) {
  LARGE_INTEGER zero{}, before{};
  if (!SetFilePointerEx(Handle(handle), zero, &before, FILE_CURRENT)) return false;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD done = 0;
  const bool wrote = WriteFile(Handle(handle), source, count, &done, &at) != 0;
  written = done;
  return SetFilePointerEx(Handle(handle), before, nullptr, FILE_BEGIN) && wrote;
}

void RestoreStandardOutput(const File&) {}

bool CloseSystemFile(intptr_t handle) { return CloseHandle(Handle(handle)) != 0; }

// The file system places a file's bytes as they come; reads go through the system's cache with
// its own read-ahead.
void AdviseSequentialReads(intptr_t) {}

bool ReserveSystemFileSpace(intptr_t, uint64_t) { return false; }

bool GiveBackSystemFileSpace(intptr_t, uint64_t) { return true; }

// Both opens share nothing, as the system's own modes say: while a job holds a file, no other open
// of it succeeds, so an output that names the input (also through a hard link) is never opened.
bool OpenFileForReading(File& file, const char* path, uint32_t bufferSize) {
  const HANDLE handle = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE && !IsDiskFile(handle)) {
    CloseHandle(handle);
    return false;
  }
  return Attach(file, handle, false, bufferSize);
}

// '<' and '>' are in no Windows file name.
const char kStandardOutputPath[] = "<stdout>";

bool OpenFileForWriting(File& file, const char* path) {
  if (std::strcmp(path, kStandardOutputPath) == 0) {
    // A duplicate, so that the close leaves the process its standard output.
    const HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE duplicate = nullptr;
    return standard != nullptr && standard != INVALID_HANDLE_VALUE &&
           DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &duplicate, 0,
                           FALSE, DUPLICATE_SAME_ACCESS) &&
           AttachStandardOutput(file, reinterpret_cast<intptr_t>(duplicate));
  }
  // OPEN_ALWAYS rather than CREATE_ALWAYS: nothing is emptied.
  return OpenForWriting(file, path, OPEN_ALWAYS);
}

bool OpenNewFileForWriting(File& file, const char* path) {
  return OpenForWriting(file, path, CREATE_NEW);
}

bool GetFileSize(const File& file, uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(Handle(file), &value)) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool GetFileIdentity(const File& file, FileIdentity& identity) {
  if (!IsDiskFile(Handle(file))) {
    // A device (NUL) has no file index; it is no disk file, so it is given an identity that no
    // disk file has: volume 0 and the handle, which no other open file has at the same time.
    identity.device = 0;
    identity.inode = static_cast<uint64_t>(file.handle);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(Handle(file), &information)) return false;
  identity = IdentityOf(information);
  return true;
}

// A device has no file index, nor a time it was last written: it has no stamp. The time of the
// last change is only in the basic information.
bool GetFileStamp(const File& file, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION information;
  FILE_BASIC_INFO basic;
  if (!IsDiskFile(Handle(file)) || !GetFileInformationByHandle(Handle(file), &information) ||
      !GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  stamp.identity = IdentityOf(information);
  stamp.size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  stamp.modified = static_cast<int64_t>((static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                                        information.ftLastWriteTime.dwLowDateTime);
  stamp.changed = basic.ChangeTime.QuadPart;
  return true;
}
