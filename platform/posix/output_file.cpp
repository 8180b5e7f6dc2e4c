#include "platform/output_file.h"

#include "platform/file_system.h"
#include "platform/output_file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name of a named new file: ".trimmox-", kRandomLetters letters or digits, ".new". Nothing but
// this program makes such names, so a leftover of its own is told by its name alone.
constexpr char kNewPrefix[] = ".trimmox-";
constexpr char kNewSuffix[] = ".new";
constexpr int kRandomLetters = 12;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

bool Copy(char (&destination)[kOutputPathSize], const char* source) {
  if (std::strlen(source) >= kOutputPathSize) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::strcpy(destination, source);
  return true;
}

// The length of path's folder part with its last slash; 0 for a name in the working folder.
int FolderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
}

// The folder of path as a name that opens it.
void FolderOf(const char* path, char (&folder)[kOutputPathSize]) {
  const int length = FolderLength(path);
  if (length == 0) {
    std::strcpy(folder, ".");
  } else {
    std::snprintf(folder, kOutputPathSize, "%.*s", length, path);
  }
}

int Descriptor(const File& file) { return static_cast<int>(file.handle); }

// Where the output is published: the end of the chain of symbolic links that starts at path
// (each relative one read from its own link's folder), which need not exist yet, else path itself.
bool ResolveName(OutputFile& output, const char* path) {
  if (!Copy(output.path, path)) return false;
  if (output.replaceLinks) return true;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(output.path, &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    char target[kOutputPathSize];
    const ssize_t length = ::readlink(output.path, target, sizeof target);
    if (length < 0) return false;
    if (static_cast<size_t>(length) == sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    target[length] = '\0';
    char next[kOutputPathSize];
    const int folderLength = target[0] == '/' ? 0 : FolderLength(output.path);
    const int made = std::snprintf(next, sizeof next, "%.*s%s", folderLength, output.path, target);
    if (made < 0 || made >= static_cast<int>(sizeof next)) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::strcpy(output.path, next);
  }
}

// What stands at the output's name, as the publish would meet it: with replaceLinks a link there
// is what is replaced, else the name was resolved and stat follows only what is left.
int StatName(const OutputFile& output, struct stat& status) {
  return output.replaceLinks ? ::lstat(output.path, &status) : ::stat(output.path, &status);
}

// A file that stands at the name is replaced only when the user could have opened it for writing,
// as an editor's save would: the probe opens it so, which changes nothing, and closes it at once.
bool MayReplace(const OutputFile& output) {
  struct stat status {};
  if (StatName(output, status) != 0 || !S_ISREG(status.st_mode)) return true;
  const int fd = ::open(output.path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A fresh name in output.path's folder of the named new files' pattern.
bool MakeNewName(const OutputFile& output, char (&name)[kOutputPathSize]) {
  static thread_local std::minstd_rand random(std::random_device{}());
  char letters[kRandomLetters + 1];
  for (int i = 0; i < kRandomLetters; ++i) letters[i] = kLetters[random() % (sizeof kLetters - 1)];
  letters[kRandomLetters] = '\0';
  const int length = std::snprintf(name, kOutputPathSize, "%.*s%s%s%s", FolderLength(output.path),
                                   output.path, kNewPrefix, letters, kNewSuffix);
  if (length < 0 || length >= static_cast<int>(kOutputPathSize)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

bool IsNewFileName(const char* name) {
  constexpr size_t kPrefix = sizeof kNewPrefix - 1;
  if (std::strlen(name) != kPrefix + kRandomLetters + sizeof kNewSuffix - 1) return false;
  if (std::strncmp(name, kNewPrefix, kPrefix) != 0) return false;
  if (std::strcmp(name + kPrefix + kRandomLetters, kNewSuffix) != 0) return false;
  return std::strspn(name + kPrefix, kLetters) >= kRandomLetters;
}

// Removes the named new files in the folder that a writer left behind when it was killed: only
// regular files of this user with the pattern's names, whose writer is gone, which a read lock
// tells: the writer's lock would shut it out. A link, another user's file or one that changed
// between the look and the open is left alone.
void RemoveLeftovers(const char* folder) {
  DIR* directory = ::opendir(folder);
  if (directory == nullptr) return;
  const int folderFd = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    if (!IsNewFileName(entry->d_name)) continue;
    struct stat named {}, opened {};
    if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) {
      continue;
    }
    const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
        ::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
      ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(directory);
}

// The named kind: a new file of the pattern, locked while it is written (OpenNewFileForWriting
// locks it), noted as unfinished.
bool CreateNamedNewFile(OutputFile& output) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeNewName(output, output.newPath)) break;
    if (OpenNewFileForWriting(output.file, output.newPath)) {
      NoteUnfinished(output);
      return true;
    }
    // EAGAIN: another program's removal of leftovers held the file just made, and removes it.
    if (errno != EEXIST && errno != EAGAIN) break;
  }
  output.newPath[0] = '\0';
  return false;
}

// The unnamed kind: a file in the folder that has no name, so that it is gone with the process
// whatever ends it, and is named by a link of its descriptor under /proc. False with errno
// EOPNOTSUPP, EISDIR or EINVAL where the file system or the system cannot make one.
bool CreateUnnamedNewFile(OutputFile& output, const char* folder) {
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return false;
  }
  const int fd = ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Locked as a named one is, so that a load of it once it is published meets a writer.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    ::close(fd);
    return false;
  }
  return AttachFile(output.file, fd, true, kWriteBufferSize);
}

// The folder's leftovers go first, of either kind: a named one, or the link that a replacing
// publish of an unnamed one makes just before its rename.
bool CreateNewFile(OutputFile& output, bool named) {
  char folder[kOutputPathSize];
  FolderOf(output.path, folder);
  RemoveLeftovers(folder);
  if (named) return CreateNamedNewFile(output);
  if (CreateUnnamedNewFile(output, folder)) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  return CreateNamedNewFile(output);
}

bool Open(OutputFile& output, const char* path, bool replaceLinks, bool named) {
  output = OutputFile{};
  output.replaceLinks = replaceLinks;
  NoteNamingError(0);
  if (std::strcmp(path, kStandardOutputPath) == 0) {
    output.direct = true;
    return Copy(output.path, path) && OpenFileForWriting(output.file, path);
  }
  if (!ResolveName(output, path)) return false;
  // A device, a FIFO or a socket is written where it stands; a directory is refused by the open.
  struct stat status {};
  if (StatName(output, status) == 0 && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    output.direct = true;
    return OpenFileForWriting(output.file, output.path);
  }
  return MayReplace(output) && CreateNewFile(output, named);
}

// The replaced file's permission bits (without setuid and setgid), and its owner and group where
// the user may give them (the group alone when only that is allowed), go to the new file.
void KeepOwnerAndMode(const OutputFile& output, int fd) {
  struct stat old {};
  if (StatName(output, old) != 0 || !S_ISREG(old.st_mode)) return;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM) {
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  ::fchmod(fd, old.st_mode & 0777);
}

// Gives the named new file the name unless one stands there: where the file system cannot rename
// that way, a second link to the new file takes the name, which fails as well when it is taken.
Publication RenameWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return Publication::Published;
  if (errno == EEXIST) return Publication::NameTaken;
  if (errno != EINVAL && errno != ENOSYS) return Publication::Failed;
  if (::link(from, to) != 0) return errno == EEXIST ? Publication::NameTaken : Publication::Failed;
  ::unlink(from);
  return Publication::Published;
}

Publication NameNamedFile(const OutputFile& output, bool replace) {
  if (!replace) return RenameWithoutReplacing(output.newPath, output.path);
  return ::rename(output.newPath, output.path) == 0 ? Publication::Published : Publication::Failed;
}

// An unnamed file takes the name by a link. A link never replaces, so one that must replace is
// linked under a fresh name of the pattern and renamed over the name, which is never empty.
Publication NameUnnamedFile(const OutputFile& output, int fd, bool replace) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (!replace) {
    if (::linkat(AT_FDCWD, self, AT_FDCWD, output.path, AT_SYMLINK_FOLLOW) == 0) {
      return Publication::Published;
    }
    return errno == EEXIST ? Publication::NameTaken : Publication::Failed;
  }
  char hidden[kOutputPathSize];
  for (int attempt = 0;; ++attempt) {
    if (!MakeNewName(output, hidden)) return Publication::Failed;
    if (::linkat(AT_FDCWD, self, AT_FDCWD, hidden, AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST || attempt == 100) return Publication::Failed;
  }
  if (::rename(hidden, output.path) == 0) return Publication::Published;
  const int error = errno;
  ::unlink(hidden);
  errno = error;
  return Publication::Failed;
}

// Removes a named new file that was not published, where it is now: its folder may have been
// renamed while it was written, and the descriptor's link under /proc names where it went. What
// stands there is removed only when it is still this file.
void RemoveNamedFile(const OutputFile& output, int fd) {
  char self[64], now[kOutputPathSize];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  const ssize_t length = fd < 0 ? -1 : ::readlink(self, now, sizeof now - 1);
  struct stat opened {}, named {};
  if (length > 0) {
    now[length] = '\0';
    if (::fstat(fd, &opened) == 0 && ::lstat(now, &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      RemoveNewFile(now);
      return;
    }
  }
  RemoveNewFile(output.newPath);
}

}  // namespace

bool OpenOutputFile(OutputFile& output, const char* path, bool replaceLinks) {
  const bool opened = Open(output, path, replaceLinks, false);
  NoteOpeningError(opened ? 0 : errno);
  return opened;
}

bool OpenNamedOutputFile(OutputFile& output, const char* path, bool replaceLinks) {
  const bool opened = Open(output, path, replaceLinks, true);
  NoteOpeningError(opened ? 0 : errno);
  return opened;
}

bool GetOutputTargetIdentity(const OutputFile& output, FileIdentity& identity, bool& exists) {
  exists = true;
  if (output.direct) return GetFileIdentity(output.file, identity);
  struct stat status {};
  if (StatName(output, status) != 0) {
    exists = false;
    return errno == ENOENT;
  }
  identity = FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

// The descriptor is kept past the close (a duplicate shares its lock), since an unnamed file is
// named through it and a replacing one takes the old file's owner and mode by it.
Publication PublishNewFile(OutputFile& output, bool replace) {
  const int fd = ::fcntl(Descriptor(output.file), F_DUPFD_CLOEXEC, 0);
  const bool written = CloseFile(output.file) && fd >= 0;
  Publication published = Publication::Failed;
  if (written) {
    if (replace) KeepOwnerAndMode(output, fd);
    published = output.newPath[0] != '\0' ? NameNamedFile(output, replace)
                                          : NameUnnamedFile(output, fd, replace);
    if (published == Publication::Failed) NoteNamingError(errno);
  }
  if (published != Publication::Published && output.newPath[0] != '\0') RemoveNamedFile(output, fd);
  if (fd >= 0) ::close(fd);
  return published;
}

void RemoveNewFile(const char* path) { ::unlink(path); }
