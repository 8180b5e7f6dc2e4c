#include "platform/output_file.h"

#include "platform/output_file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Copy(char (&destination)[kOutputPathSize], const char* source) {
  if (std::strlen(source) >= kOutputPathSize) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::strcpy(destination, source);
  return true;
}

// Where the output is published: the file a symbolic link leads to, else the name itself.
bool ResolveName(OutputFile& output, const char* path) {
  struct stat link {};
  char real[PATH_MAX];
  if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path, real) != nullptr) {
    return Copy(output.path, real);
  }
  return Copy(output.path, path);
}

// A new name in the folder of output.path: "." and the name, cut to leave room, "." and six
// random letters, as a file that belongs to the output and is hidden from listings.
bool CreateNewFileBeside(OutputFile& output) {
  const char* slash = std::strrchr(output.path, '/');
  const int folderLength = slash == nullptr ? 0 : static_cast<int>(slash - output.path + 1);
  const char* name = output.path + folderLength;
  constexpr int kRoomForTheRest = 8;  // the dots and the letters
  const int nameLength = static_cast<int>(std::strlen(name));
  const int kept = nameLength < NAME_MAX - kRoomForTheRest ? nameLength : NAME_MAX - kRoomForTheRest;
  std::random_device device;
  std::minstd_rand random(device());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char letters[7];
    for (int i = 0; i < 6; ++i) letters[i] = kLetters[random() % (sizeof kLetters - 1)];
    letters[6] = '\0';
    const int length = std::snprintf(output.newPath, kOutputPathSize, "%.*s.%.*s.%s", folderLength,
                                     output.path, kept, name, letters);
    if (length < 0 || length >= static_cast<int>(kOutputPathSize)) {
      errno = ENAMETOOLONG;
      output.newPath[0] = '\0';
      return false;
    }
    if (OpenNewFileForWriting(output.file, output.newPath)) return true;
    if (errno != EEXIST) break;
  }
  output.newPath[0] = '\0';
  return false;
}

// Gives the new file the name unless one stands there: where the file system cannot rename that
// way, a second link to the new file takes the name, which fails as well when it is taken.
Publication RenameWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return Publication::Published;
  if (errno == EEXIST) return Publication::NameTaken;
  if (errno != EINVAL && errno != ENOSYS) return Publication::Failed;
  if (::link(from, to) != 0) return errno == EEXIST ? Publication::NameTaken : Publication::Failed;
  ::unlink(from);
  return Publication::Published;
}

}  // namespace

bool OpenOutputFile(OutputFile& output, const char* path) {
  output.path[0] = output.newPath[0] = '\0';
  struct stat status {};
  // The standard output, a device, a FIFO or a socket is written where it stands; a directory
  // is refused by the open.
  if (std::strcmp(path, kStandardOutputPath) == 0 ||
      (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))) {
    return Copy(output.path, path) && OpenFileForWriting(output.file, path);
  }
  return ResolveName(output, path) && CreateNewFileBeside(output);
}

bool GetOutputTargetIdentity(const OutputFile& output, FileIdentity& identity, bool& exists) {
  exists = true;
  if (output.newPath[0] == '\0') return GetFileIdentity(output.file, identity);
  struct stat status {};
  if (::stat(output.path, &status) != 0) {
    exists = false;
    return errno == ENOENT;
  }
  identity = FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

Publication RenameNewFile(const char* from, const char* to, bool replace) {
  if (!replace) return RenameWithoutReplacing(from, to);
  return ::rename(from, to) == 0 ? Publication::Published : Publication::Failed;
}

void RemoveNewFile(const char* path) { ::unlink(path); }
