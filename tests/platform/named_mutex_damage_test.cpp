// The lock file as others can leave it: damaged by another process of this user while handles
// have it open, or on a file system without room for it. Whatever they do, no call may end the
// process or wait for ever: it fails, or the mutex goes on working.

#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

class NamedMutexDamageTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetNamedMutexDirectory(directory.c_str())); }
  std::string LockFile(const char* name) const { return directory + "/" + name; }

  TempDir temp;
  const std::string directory = temp.File("locks");
};

// A wait through the handle on a thread of its own, so that the calling thread's ownership does
// not count; what it took it gives back.
NamedMutexWait WaitOnAnotherThread(NamedMutexHandle handle, uint32_t timeoutMs) {
  NamedMutexWait result = NamedMutexWait::Failed;
  std::thread([&] {
    result = WaitNamedMutex(handle, timeoutMs);
    if (result == NamedMutexWait::Acquired) ReleaseNamedMutex(handle);
  }).join();
  return result;
}

// Whether two handles of one mutex still keep their threads apart and pass it on.
void ExpectTurns(NamedMutexHandle first, NamedMutexHandle second) {
  ASSERT_EQ(WaitNamedMutex(first, 0), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitOnAnotherThread(second, 0), NamedMutexWait::TimedOut);
  EXPECT_TRUE(ReleaseNamedMutex(first));
  EXPECT_EQ(WaitOnAnotherThread(second, 0), NamedMutexWait::Acquired);
}

void Replace(const std::string& path, void (*make)(const std::string&)) {
  ASSERT_EQ(unlink(path.c_str()), 0);
  make(path);
}

// Each damage done while a created and an opened handle are open. Open never takes the damaged
// file; Create refuses it while the handles hold it, and takes it over once they are gone, unless
// it is no regular file. The handles go on working as long as the file still holds their word.
TEST_F(NamedMutexDamageTest, FileDamagedWhileHandlesAreOpenIsRefusedWithoutEndingTheProcess) {
  const struct {
    const char* what;
    void (*damage)(const std::string& path);
    NamedMutexCreate createMeanwhile;
    bool wordKept;  // the page that holds it still lies within the file
  } cases[] = {
      {"cut to nothing", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); },
       NamedMutexCreate::AlreadyExists, false},
      {"cut and grown again",
       [](const std::string& path) {
         ASSERT_EQ(truncate(path.c_str(), 0), 0);
         ASSERT_EQ(truncate(path.c_str(), 64), 0);
       },
       NamedMutexCreate::AlreadyExists, true},
      {"rewritten by a shell",
       [](const std::string& path) { std::ofstream(path) << "a line of text\n"; },
       NamedMutexCreate::AlreadyExists, true},
      {"replaced by a new file",
       [](const std::string& path) {
         std::ofstream(path + ".new") << std::string(8, '\0');
         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
       },
       NamedMutexCreate::Created, true},
      {"replaced by a FIFO",
       [](const std::string& path) {
         Replace(path, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); });
       },
       NamedMutexCreate::Failed, true},
      {"replaced by a directory",
       [](const std::string& path) {
         Replace(path, [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); });
       },
       NamedMutexCreate::Failed, true},
      {"replaced by a link",
       [](const std::string& path) {
         Replace(path, [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); });
       },
       NamedMutexCreate::Failed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("damaged-") + std::to_string(&c - cases);
    NamedMutexHandle created = nullptr;
    ASSERT_EQ(CreateNamedMutex(name.c_str(), created), NamedMutexCreate::Created);
    NamedMutexHandle opened = nullptr;
    ASSERT_TRUE(OpenNamedMutex(name.c_str(), opened));
    c.damage(LockFile(name.c_str()));

    NamedMutexHandle handle = nullptr;
    EXPECT_FALSE(OpenNamedMutex(name.c_str(), handle));
    EXPECT_EQ(CreateNamedMutex(name.c_str(), handle), c.createMeanwhile);
    CloseNamedMutex(handle);
    if (c.wordKept) ExpectTurns(created, opened);
    CloseNamedMutex(opened);
    CloseNamedMutex(created);

    handle = nullptr;
    const bool regular = c.createMeanwhile != NamedMutexCreate::Failed;
    ASSERT_EQ(CreateNamedMutex(name.c_str(), handle),
              regular ? NamedMutexCreate::Created : NamedMutexCreate::Failed);
    if (!regular) continue;
    ASSERT_TRUE(OpenNamedMutex(name.c_str(), opened));
    ExpectTurns(handle, opened);
    CloseNamedMutex(opened);
    CloseNamedMutex(handle);
  }
}

// The word follows the four bytes of the file's mark.
void WriteWord(const std::string& path, uint32_t word) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, &word, sizeof word, 4), static_cast<ssize_t>(sizeof word));
  close(fd);
}

// The word overwritten with an owner that cannot be one: no process of its id holds the file, so
// nothing would ever give the mutex up. A wait takes it over, as from an owner that ended.
TEST_F(NamedMutexDamageTest, WordNamingAnOwnerThatCannotBeOneIsTakenOver) {
  // Alive until killed, without a descriptor of the lock file.
  const pid_t stranger = fork();
  if (stranger == 0) {
    close_range(3, ~0u, 0);
    pause();
    _exit(0);
  }
  ASSERT_GT(stranger, 0);
  const struct {
    const char* what;
    uint32_t word;
  } cases[] = {
      {"the waiters bit and no owner", 1u << 31},
      {"a live process without the file", static_cast<uint32_t>(stranger)},
      // Another user's, where kill says EPERM, unless this is root.
      {"the first process", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("junk-") + std::to_string(&c - cases);
    NamedMutexHandle created = nullptr;
    ASSERT_EQ(CreateNamedMutex(name.c_str(), created), NamedMutexCreate::Created);
    NamedMutexHandle opened = nullptr;
    ASSERT_TRUE(OpenNamedMutex(name.c_str(), opened));
    WriteWord(LockFile(name.c_str()), c.word);
    EXPECT_EQ(WaitOnAnotherThread(opened, 5000), NamedMutexWait::Acquired);
    ExpectTurns(created, opened);
    CloseNamedMutex(opened);
    CloseNamedMutex(created);
  }
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
}

// How a child process ended, for a failure message.
std::string DescribeEnd(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

constexpr int kCannotMount = 77;

// Every byte of the file system at place taken by one file.
bool Fill(const std::string& place) {
  const int fd = open((place + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  close(fd);
  return full;
}

bool WriteText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// For root a mount namespace of its own; for anyone else one inside a user namespace that maps the
// user to itself, where the system allows that. Only for a process with one thread.
bool UnshareMounts() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const std::string user = std::to_string(geteuid()) + " " + std::to_string(geteuid()) + " 1";
  const std::string group = std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1";
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", user) && WriteText("/proc/self/gid_map", group);
}

// Runs check in a child process, in a mount namespace of its own where place is a tmpfs of two
// pages, so that an end by a signal is a failure of the test and not of the test program, and the
// mount goes with the child. check returns what went wrong, null when nothing did.
template <typename Check>
void InSmallFileSystem(const std::string& place, Check check) {
  ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    if (!UnshareMounts()) _exit(kCannotMount);
    // Or the mount would reach the namespaces that share ours. A chroot's root is no mount and
    // cannot be made private: a copy that reaches this test's namespace is unmounted below.
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    if (mount("trimmox-test", place.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0) {
      _exit(kCannotMount);
    }
    const char* failure = check();
    if (failure != nullptr) {
      const ssize_t written = write(report[1], failure, std::strlen(failure));
      _exit(written > 0 ? 1 : 2);
    }
    _exit(0);
  }
  close(report[1]);
  std::string failure;
  char buffer[256];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
    failure.append(buffer, got);
  }
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  umount2(place.c_str(), MNT_DETACH);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount) {
    GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace of its own here (as root, or in a "
                    "user namespace where the system allows them)";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << DescribeEnd(status) << (failure.empty() ? " before its check was done" : ": " + failure);
}

// A store through the mapping of a file whose room was never had ends the process (SIGBUS), so a
// Create must get the room before it maps the file, or fail with ENOSPC.
TEST_F(NamedMutexDamageTest, FullFileSystemRefusesANewNameAndKeepsTheRoomOfAnOldOne) {
  const std::string place = temp.File("small");
  InSmallFileSystem(place, [&]() -> const char* {
    if (!SetNamedMutexDirectory((place + "/locks").c_str())) return "no lock directory";
    NamedMutexHandle handle = nullptr;
    if (CreateNamedMutex("old", handle) != NamedMutexCreate::Created) return "no first Create";
    CloseNamedMutex(handle);  // leaves the file behind, and its room
    if (!Fill(place)) return "the file system did not fill up";

    errno = 0;
    if (CreateNamedMutex("new", handle) != NamedMutexCreate::Failed) return "a new name was made";
    if (errno != ENOSPC) return "the failed Create left errno other than ENOSPC";
    if (CreateNamedMutex("old", handle) != NamedMutexCreate::Created) return "old name lost";
    NamedMutexHandle opened = nullptr;
    if (!OpenNamedMutex("old", opened)) return "the old name could not be opened";
    // One thread only: a thread started after the fork of a program with threads is not safe.
    // The other handle sees the word taken, and by this very thread.
    const bool works = WaitNamedMutex(handle, 0) == NamedMutexWait::Acquired &&
                       WaitNamedMutex(opened, 0) == NamedMutexWait::Failed &&
                       ReleaseNamedMutex(handle) &&
                       WaitNamedMutex(opened, 0) == NamedMutexWait::Acquired &&
                       ReleaseNamedMutex(opened);
    CloseNamedMutex(opened);
    CloseNamedMutex(handle);
    return works ? nullptr : "the old name's mutex does not work";
  });
}

}  // namespace
