// The lock file as others can leave it: cut short, written over, removed or replaced by another
// process of this user while handles have it open and a thread owns the mutex, or on a file
// system without room. Whatever they do, no call may end the process or wait for ever, and the
// handles that were open go on keeping their threads apart.

#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Bytes that no lock file of any layout holds: every one 0xFF, over and past where any word was.
void WriteJunk(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string junk(65536, '\xFF');
  EXPECT_EQ(pwrite(fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
  close(fd);
}

void Replace(const std::string& path, void (*make)(const std::string&)) {
  ASSERT_EQ(unlink(path.c_str()), 0);
  make(path);
}

// Each damage done while this thread owns the mutex through a created handle and another handle
// is open. The owner keeps it and gives it up as before, and the handles go on taking turns; an
// Open in this process meanwhile meets them and a Create refuses the name, whatever the path
// holds now. Once the handles are closed the name is made again, unless something else than a
// file took its place.
TEST_F(NamedMutexDamageTest, FileDamagedWhileTheMutexIsOwnedChangesNothingForTheHandles) {
  const struct {
    const char* what;
    void (*damage)(const std::string& path);
    NamedMutexCreate createAfter;
  } cases[] = {
      {"cut to nothing", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); },
       NamedMutexCreate::Created},
      {"written over with junk", WriteJunk, NamedMutexCreate::Created},
      {"rewritten by a shell",
       [](const std::string& path) { std::ofstream(path) << "a line of text\n"; },
       NamedMutexCreate::Created},
      {"removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); },
       NamedMutexCreate::Created},
      {"replaced by a new file",
       [](const std::string& path) {
         std::ofstream(path + ".new") << std::string(8, '\0');
         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
       },
       NamedMutexCreate::Created},
      {"replaced by a FIFO",
       [](const std::string& path) {
         Replace(path, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); });
       },
       NamedMutexCreate::Failed},
      {"replaced by a directory",
       [](const std::string& path) {
         Replace(path, [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); });
       },
       NamedMutexCreate::Failed},
      {"replaced by a link",
       [](const std::string& path) {
         Replace(path, [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); });
       },
       NamedMutexCreate::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("damaged-") + std::to_string(&c - cases);
    NamedMutexHandle created = nullptr;
    ASSERT_EQ(CreateNamedMutex(name.c_str(), created), NamedMutexCreate::Created);
    NamedMutexHandle opened = nullptr;
    ASSERT_TRUE(OpenNamedMutex(name.c_str(), opened));
    ASSERT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
    c.damage(LockFile(name.c_str()));

    EXPECT_EQ(WaitOnAnotherThread(opened, 0), NamedMutexWait::TimedOut);
    NamedMutexHandle late = nullptr;
    ASSERT_TRUE(OpenNamedMutex(name.c_str(), late));
    EXPECT_EQ(WaitOnAnotherThread(late, 0), NamedMutexWait::TimedOut);
    NamedMutexHandle meanwhile = nullptr;
    EXPECT_EQ(CreateNamedMutex(name.c_str(), meanwhile), NamedMutexCreate::AlreadyExists);
    EXPECT_EQ(meanwhile, nullptr);
    EXPECT_TRUE(ReleaseNamedMutex(created));
    ExpectTurns(opened, created);
    ExpectTurns(late, created);
    CloseNamedMutex(late);
    CloseNamedMutex(opened);
    CloseNamedMutex(created);

    NamedMutexHandle again = nullptr;
    ASSERT_EQ(CreateNamedMutex(name.c_str(), again), c.createAfter);
    if (again == nullptr) continue;
    ASSERT_TRUE(OpenNamedMutex(name.c_str(), opened));
    ExpectTurns(again, opened);
    CloseNamedMutex(opened);
    CloseNamedMutex(again);
  }
}

// Threads with handles of their own take turns while another thread cuts the file to nothing,
// writes junk into it and removes it, over and over: no update made under the mutex is lost, and
// no call fails.
TEST_F(NamedMutexDamageTest, ThreadsTakeTurnsWhileTheFileIsCutWrittenAndRemovedOverAndOver) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("busy", created), NamedMutexCreate::Created);
  constexpr int kThreads = 3;
  constexpr int kRounds = 10000;
  std::atomic<int> counter{0};  // relaxed: only the mutex keeps the updates apart
  std::atomic<int> failures{0};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      NamedMutexHandle handle = nullptr;
      const bool opened = OpenNamedMutex("busy", handle);
      for (int i = 0; opened && i < kRounds; ++i) {
        if (WaitNamedMutex(handle, 5000) != NamedMutexWait::Acquired) {
          failures.fetch_add(1);
          continue;
        }
        const int seen = counter.load(std::memory_order_relaxed);
        if (i % 16 == 0) std::this_thread::yield();
        counter.store(seen + 1, std::memory_order_relaxed);
        if (!ReleaseNamedMutex(handle)) failures.fetch_add(1);
      }
      if (!opened) failures.fetch_add(kRounds);
      CloseNamedMutex(handle);
      running.fetch_sub(1);
    });
  }
  const std::string path = LockFile("busy");
  const std::string junk(4096, '\xA5');
  int round = 0;
  for (; running.load() > 0; ++round) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      EXPECT_EQ(pwrite(fd, junk.data(), junk.size(), round % 8), static_cast<ssize_t>(junk.size()));
      close(fd);
    }
    if (round % 16 == 15) unlink(path.c_str());
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(round, 0);  // the damage was done while they ran
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(counter.load(), kThreads * kRounds);
  CloseNamedMutex(created);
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

// Runs check in a child process, in a mount namespace of its own where place is a tmpfs mounted
// with those options, so that an end by a signal is a failure of the test and not of the test program, and the
// mount goes with the child. check returns what went wrong, null when nothing did.
template <typename Check>
void InSmallFileSystem(const std::string& place, const char* options, Check check) {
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
    if (mount("trimmox-test", place.c_str(), "tmpfs", 0, options) != 0) {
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

// A lock file holds no bytes, so a file system without a free block takes new names as before;
// one without a free inode refuses a new name with ENOSPC, and the names whose files are there
// go on working.
TEST_F(NamedMutexDamageTest, FullFileSystemKeepsItsNamesAndTakesNewOnesWhileAnInodeIsLeft) {
  const struct {
    const char* what;
    const char* options;  // tmpfs: two pages; the inodes of /, locks/, old and the filler
    bool newNameMade;
  } cases[] = {
      {"no block left", "size=8k,mode=0700", true},
      {"no block and no inode left", "size=8k,nr_inodes=4,mode=0700", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string place = temp.File("small-" + std::to_string(&c - cases));
    InSmallFileSystem(place, c.options, [&]() -> const char* {
      if (!SetNamedMutexDirectory((place + "/locks").c_str())) return "no lock directory";
      NamedMutexHandle handle = nullptr;
      if (CreateNamedMutex("old", handle) != NamedMutexCreate::Created) return "no first Create";
      CloseNamedMutex(handle);  // leaves the file behind
      if (!Fill(place)) return "the file system did not fill up";

      handle = nullptr;
      errno = 0;
      const bool made = CreateNamedMutex("new", handle) == NamedMutexCreate::Created;
      if (made != c.newNameMade) return made ? "a new name was made" : "no new name was made";
      if (!made && errno != ENOSPC) return "the failed Create left errno other than ENOSPC";
      CloseNamedMutex(handle);
      if (CreateNamedMutex("old", handle) != NamedMutexCreate::Created) return "old name lost";
      NamedMutexHandle opened = nullptr;
      if (!OpenNamedMutex("old", opened)) return "the old name could not be opened";
      // One thread only: a thread started after the fork of a program with threads is not safe.
      // The other handle sees the mutex taken, and by this very thread.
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
}

}  // namespace
