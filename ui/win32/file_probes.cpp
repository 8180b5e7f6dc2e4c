#include "ui/file_probes.h"

#include <windows.h>

#include "platform/file.h"
#include "platform/output_file.h"
#include "ui/win32/system_text.h"

namespace {

// The job's opens share a file with no one, so any other open of it, whatever for, refuses theirs
// with this error.
constexpr const char* kOpenElsewhere = "another program has it open";

// Opens the file as the job would, with the share mode of its open; INVALID_HANDLE_VALUE and the
// error when that fails.
HANDLE OpenAsTheJob(const std::string& path, DWORD access, DWORD share, DWORD& error) {
  const HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  return file;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  bool same = false;
  DWORD error = 0;
  const HANDLE one = OpenAsTheJob(a, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, error);
  const HANDLE other = OpenAsTheJob(b, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, error);
  if (one != INVALID_HANDLE_VALUE && other != INVALID_HANDLE_VALUE &&
      GetFileInformationByHandle(one, &first) && GetFileInformationByHandle(other, &second)) {
    same = first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
  }
  if (one != INVALID_HANDLE_VALUE) CloseHandle(one);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  return same;
}

}  // namespace

std::string WhyNotReadable(const std::string& path) {
  DWORD error = 0;
  const HANDLE file = OpenAsTheJob(path, GENERIC_READ, 0, error);
  if (file == INVALID_HANDLE_VALUE) {
    if (error == ERROR_SHARING_VIOLATION) return kOpenElsewhere;
    return SystemText(error);
  }
  std::string why;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    why = "not a regular file";
  } else if (!GetFileInformationByHandle(file, &information)) {
    why = SystemText(GetLastError());
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = "it is a folder";
  }
  CloseHandle(file);
  return why;
}

std::string WhyNotWritable(const std::string& input, const std::string& output) {
  // It is opened through its handle, which fails only where the program was given none; a file
  // that is the input too was refused at the input's open, which shares nothing.
  if (output == kStandardOutputPath) return "the program was started without one";
  if (SameFile(input, output)) return "is the input file";
  // A read-only file is refused as an open for writing refuses it, by its mark (Wine's root user
  // would pass the open).
  const DWORD marks = GetFileAttributesA(output.c_str());
  if (marks != INVALID_FILE_ATTRIBUTES && (marks & FILE_ATTRIBUTE_READONLY) != 0 &&
      (marks & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return SystemText(ERROR_ACCESS_DENIED);
  }
  DWORD error = 0;
  const HANDLE file = OpenAsTheJob(output, GENERIC_WRITE, 0, error);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return "";
  }
  if (error == ERROR_SHARING_VIOLATION) return kOpenElsewhere;
  if (error != ERROR_FILE_NOT_FOUND) return SystemText(error);
  // A new file: its folder must exist. Whether it takes one is known only by making it.
  const size_t slash = output.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  const std::string folder = output.substr(0, slash + 1);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemText(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "its folder is not a folder";
  return "";
}

std::string SystemErrorText(uint32_t code) { return SystemText(code); }

bool StandardOutputReaderGone() {
  // A write of no bytes asks the pipe for its state and moves nothing through it.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_PIPE) {
    return false;
  }
  DWORD written = 0;
  if (WriteFile(output, "", 0, &written, nullptr)) return false;
  const DWORD error = GetLastError();
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
}
