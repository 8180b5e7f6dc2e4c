#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#endif

#include "tests/support/temp_dir.h"

namespace {

// The folder a program names for its locks in the user's directory.
constexpr const char kFolder[] = "some-program";

// Each test names its mutexes in a directory of its own, also when the tests share a process.
class NamedMutexTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetNamedMutexDirectory(temp.File("locks").c_str())); }
  TempDir temp;
};

TEST_F(NamedMutexTest, RefusesNamesTheSystemCannotHold) {
#ifdef _WIN32
  // A backslash would name a namespace, and the whole name, behind its prefix, must fit in
  // MAX_PATH characters.
  const std::string accepted(200, 'n');
  const std::vector<std::string> refused{std::string(), "a\\b", std::string(300, 'n')};
#else
  // A name is one file name.
  const std::string accepted(255, 'n');
  const std::vector<std::string> refused{std::string(), "a/b", ".", "..", accepted + "n"};
#endif
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    NamedMutexHandle handle = nullptr;
    EXPECT_EQ(CreateNamedMutex(name.c_str(), handle), NamedMutexCreate::Failed);
    EXPECT_FALSE(OpenNamedMutex(name.c_str(), handle));
    EXPECT_EQ(handle, nullptr);
  }
  NamedMutexHandle handle = nullptr;
  ASSERT_EQ(CreateNamedMutex(accepted.c_str(), handle), NamedMutexCreate::Created);
  CloseNamedMutex(handle);
}

TEST_F(NamedMutexTest, OwnerThatEndedWhileOwningIsTakenOver) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("ended", created), NamedMutexCreate::Created);
  NamedMutexWait first = NamedMutexWait::Failed;
  std::thread([&] { first = WaitNamedMutex(created, 0); }).join();
  ASSERT_EQ(first, NamedMutexWait::Acquired);

  EXPECT_EQ(WaitNamedMutex(created, 10), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(created));
  // Made consistent again, it serves every handle as before.
  NamedMutexHandle opened = nullptr;
  ASSERT_TRUE(OpenNamedMutex("ended", opened));
  EXPECT_EQ(WaitNamedMutex(opened, 0), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(opened));
  CloseNamedMutex(opened);
  CloseNamedMutex(created);
}

// Whether a thread with a handle of its own can take the mutex at once.
bool OtherThreadCanTake(const char* name) {
  bool taken = false;
  std::thread([&] {
    NamedMutexHandle handle = nullptr;
    if (!OpenNamedMutex(name, handle)) return;
    taken = WaitNamedMutex(handle, 0) == NamedMutexWait::Acquired;
    if (taken) ReleaseNamedMutex(handle);
    CloseNamedMutex(handle);
  }).join();
  return taken;
}

TEST_F(NamedMutexTest, OwnershipIsRecursiveThroughTheSameHandle) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("recursive", created), NamedMutexCreate::Created);
  ASSERT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(created, 1000), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_FALSE(OtherThreadCanTake("recursive"));
  EXPECT_TRUE(ReleaseNamedMutex(created));  // the last level
  EXPECT_TRUE(OtherThreadCanTake("recursive"));
  EXPECT_FALSE(ReleaseNamedMutex(created));
  CloseNamedMutex(created);
}

// The owner closes its handle, owning the mutex at two levels, and ends; a thread waiting
// meanwhile takes it over within its wait.
TEST_F(NamedMutexTest, ClosingIsNoReleaseTheNextWaiterTakesTheAbandonedMutexOver) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("abandoned", created), NamedMutexCreate::Created);
  std::promise<bool> owns;
  std::promise<void> close;
  std::thread owner([&] {
    NamedMutexHandle handle = nullptr;
    const bool ok = OpenNamedMutex("abandoned", handle) &&
                    WaitNamedMutex(handle, 0) == NamedMutexWait::Acquired &&
                    WaitNamedMutex(handle, 0) == NamedMutexWait::Acquired;
    owns.set_value(ok);
    close.get_future().wait();
    CloseNamedMutex(handle);
  });
  ASSERT_TRUE(owns.get_future().get());
  EXPECT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::TimedOut);
  NamedMutexWait waited = NamedMutexWait::Failed;
  std::thread waiter([&] { waited = WaitNamedMutex(created, 5000); });
  // Not for ordering: long enough that the wait has usually begun and sleeps when the owner goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close.set_value();
  owner.join();
  waiter.join();
  EXPECT_EQ(waited, NamedMutexWait::Acquired);
  // Taken over by the waiter's thread: this thread's handle is the same, its thread another.
  EXPECT_FALSE(ReleaseNamedMutex(created));
  // The waiter ended owning it: taken over once its thread is gone. The join returns when the
  // thread has let go of its memory, a moment before the kernel forgets it, so the wait may take
  // a slice to see it gone.
  EXPECT_EQ(WaitNamedMutex(created, 5000), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_TRUE(OtherThreadCanTake("abandoned"));
  CloseNamedMutex(created);
}

#ifdef _WIN32
// The system's mutex is recursive for its owner: a wait through another handle of the owning
// thread takes it again at once, and it is free once each handle has given up what it took.
TEST_F(NamedMutexTest, OwnerWaitingAgainThroughAnotherHandleTakesItAgain) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("again", created), NamedMutexCreate::Created);
  NamedMutexHandle opened = nullptr;
  ASSERT_TRUE(OpenNamedMutex("again", opened));
  ASSERT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(opened, 1000), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);  // a second level
  EXPECT_TRUE(ReleaseNamedMutex(opened));
  EXPECT_FALSE(ReleaseNamedMutex(opened));
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_FALSE(OtherThreadCanTake("again"));
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_TRUE(OtherThreadCanTake("again"));
  CloseNamedMutex(opened);
  CloseNamedMutex(created);
}
#else
TEST_F(NamedMutexTest, OwnerWaitingAgainThroughAnotherHandleFailsInsteadOfWaitingForItself) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("again", created), NamedMutexCreate::Created);
  NamedMutexHandle opened = nullptr;
  ASSERT_TRUE(OpenNamedMutex("again", opened));
  ASSERT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(opened, 1000), NamedMutexWait::Failed);
  // Ownership is held through the handle that waited.
  EXPECT_FALSE(ReleaseNamedMutex(opened));
  EXPECT_TRUE(ReleaseNamedMutex(created));
  CloseNamedMutex(opened);
  CloseNamedMutex(created);
}
#endif

TEST_F(NamedMutexTest, ClosingTheOwningHandleLeavesTheThreadFreeToTakeOtherMutexes) {
  NamedMutexHandle first = nullptr;
  ASSERT_EQ(CreateNamedMutex("first", first), NamedMutexCreate::Created);
  NamedMutexHandle watcher = nullptr;
  ASSERT_TRUE(OpenNamedMutex("first", watcher));
  ASSERT_EQ(WaitNamedMutex(first, 0), NamedMutexWait::Acquired);
  CloseNamedMutex(first);
  EXPECT_EQ(WaitNamedMutex(watcher, 0), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(watcher));

  // The thread's list of robust mutexes must not point into the page that was unmapped.
  NamedMutexHandle second = nullptr;
  ASSERT_EQ(CreateNamedMutex("second", second), NamedMutexCreate::Created);
  EXPECT_EQ(WaitNamedMutex(second, 0), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(second));
  CloseNamedMutex(second);
  CloseNamedMutex(watcher);
}

TEST_F(NamedMutexTest, OwnerThatEndsWhileAnotherWaitsIsTakenOverWithinTheWait) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("ends", created), NamedMutexCreate::Created);
  std::promise<void> end;
  std::promise<NamedMutexHandle> acquired;  // null when the owner could not take it
  std::thread owner([&] {
    NamedMutexHandle handle = nullptr;
    if (OpenNamedMutex("ends", handle) && WaitNamedMutex(handle, 0) != NamedMutexWait::Acquired) {
      CloseNamedMutex(handle);
      handle = nullptr;
    }
    acquired.set_value(handle);
    end.get_future().wait();
    // Ends owning it; the handle stays open, so nothing gives the mutex up.
  });
  const NamedMutexHandle ownersHandle = acquired.get_future().get();
  if (ownersHandle == nullptr) {
    end.set_value();
    owner.join();
    CloseNamedMutex(created);
    FAIL() << "the owner did not take the mutex";
  }
  NamedMutexWait waited = NamedMutexWait::Failed;
  bool released = false;
  std::thread waiter([&] {
    waited = WaitNamedMutex(created, 5000);
    released = ReleaseNamedMutex(created);
  });
  // Not for ordering: long enough that the wait has usually begun before the owner ends, so that
  // it must notice the end while it sleeps, and no one wakes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto ended = std::chrono::steady_clock::now();
  end.set_value();
  owner.join();
  waiter.join();
  EXPECT_EQ(waited, NamedMutexWait::Acquired);
  EXPECT_TRUE(released);
  // Well before the wait's own limit.
  EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(2));
  CloseNamedMutex(ownersHandle);
  CloseNamedMutex(created);
}

// Threads that each hold a handle of their own take turns: an update made under the mutex as a
// separate read and write is never lost, and every wait that sleeps is woken in time.
TEST_F(NamedMutexTest, ThreadsWithHandlesOfTheirOwnNeverOwnItTogether) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("turns", created), NamedMutexCreate::Created);
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  // Relaxed loads and stores: no ordering of their own, so only the mutex keeps them apart.
  std::atomic<int> counter{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      NamedMutexHandle handle = nullptr;
      if (!OpenNamedMutex("turns", handle)) {
        failures.fetch_add(kRounds);
        return;
      }
      for (int i = 0; i < kRounds; ++i) {
        if (WaitNamedMutex(handle, 5000) != NamedMutexWait::Acquired) {
          failures.fetch_add(1);
          continue;
        }
        const int seen = counter.load(std::memory_order_relaxed);
        if (i % 64 == 0) std::this_thread::yield();  // others pile up and sleep
        counter.store(seen + 1, std::memory_order_relaxed);
        if (!ReleaseNamedMutex(handle)) failures.fetch_add(1);
      }
      CloseNamedMutex(handle);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(counter.load(), kThreads * kRounds);
  CloseNamedMutex(created);
}

TEST_F(NamedMutexTest, CreateFreesAMutexLeftOwnedInAFileNoOneHolds) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("left", created), NamedMutexCreate::Created);
  std::promise<void> end;
  std::promise<bool> acquired;
  std::thread owner([&] {
    acquired.set_value(WaitNamedMutex(created, 0) == NamedMutexWait::Acquired);
    end.get_future().wait();
  });
  ASSERT_TRUE(acquired.get_future().get());
  // This thread does not own it, so the close leaves the file with a mutex owned by a live thread.
  CloseNamedMutex(created);

  NamedMutexHandle again = nullptr;
  ASSERT_EQ(CreateNamedMutex("left", again), NamedMutexCreate::Created);
  EXPECT_EQ(WaitNamedMutex(again, 0), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(again));
  end.set_value();
  owner.join();
  CloseNamedMutex(again);
}

#ifndef _WIN32
// The names of the Linux layer are files in a private directory of the user.

namespace fs = std::filesystem;

// Each test names its mutexes in a directory of its own, also when the tests share a process.

// The user's default directory is taken from XDG_RUNTIME_DIR, pointed here at a scratch

// directory for the length of the test.

class NamedMutexDefaultDirectoryTest : public NamedMutexTest {
 protected:
  void SetUp() override {
    NamedMutexTest::SetUp();
    if (const char* value = std::getenv("XDG_RUNTIME_DIR")) saved = value;
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1), 0);
  }
  void TearDown() override {
    if (saved.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
  }
  TempDir runtime;
  std::string saved;
};

constexpr const char* kNeedsRoot = "another user's directory needs root to make (chown to 65534)";

// False when this process may not give the directory away.

bool MakeAnotherUsersDirectory(const std::string& path, mode_t mode) {
  if (geteuid() != 0) return false;
  return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0 &&
         chown(path.c_str(), 65534, 65534) == 0;
}

unsigned PermissionBits(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return ~0u;
  return status.st_mode & 07777;
}

TEST_F(NamedMutexTest, DirectoryOfThisUserIsMadePrivateAndAnythingElseIsRefused) {
  // A mode an older run, a umask or a hand left there is repaired, not refused for ever.
  for (const unsigned mode : {0755u, 0777u, 0711u, 0500u, 0000u}) {
    SCOPED_TRACE(mode);
    const std::string directory = temp.File("mode-" + std::to_string(mode));
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    ASSERT_EQ(chmod(directory.c_str(), mode), 0);
    EXPECT_TRUE(SetNamedMutexDirectory(directory.c_str()));
    EXPECT_EQ(PermissionBits(directory), 0700u);
  }

  const std::string good = temp.File("good");
  ASSERT_EQ(mkdir(good.c_str(), 0755), 0);
  const std::string link = temp.File("link");
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  const std::string file = temp.File("file");
  std::ofstream(file) << "x";
  ASSERT_EQ(chmod(file.c_str(), 0700), 0);
  struct Refused { std::string path; int error; };
  const Refused refused[] = {{link, ELOOP}, {file, ENOTDIR}, {temp.File("none/new"), ENOENT}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.path);
    errno = 0;
    EXPECT_FALSE(SetNamedMutexDirectory(r.path.c_str()));
    EXPECT_EQ(errno, r.error);
  }
  EXPECT_FALSE(SetNamedMutexDirectory(""));
  EXPECT_EQ(PermissionBits(good), 0755u);  // a link's target is left as it was
}

TEST_F(NamedMutexTest, AnotherUsersDirectoryIsRefusedAndLeftAsItWas) {
  const std::string others = temp.File("others");
  if (!MakeAnotherUsersDirectory(others, 0755)) GTEST_SKIP() << kNeedsRoot;
  errno = 0;
  EXPECT_FALSE(SetNamedMutexDirectory(others.c_str()));
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(PermissionBits(others), 0755u);
}

// The umask of whoever starts the program takes no bit the locks need, and adds none.

TEST_F(NamedMutexTest, ModesDoNotDependOnTheUmask) {
  for (const mode_t mask : {0077, 0022, 0777, 0000}) {
    SCOPED_TRACE(mask);
    const std::string directory = temp.File("umask-" + std::to_string(mask));
    const mode_t saved = umask(mask);
    const bool set = SetNamedMutexDirectory(directory.c_str());
    NamedMutexHandle created = nullptr;
    const NamedMutexCreate create = set ? CreateNamedMutex("masked", created) : NamedMutexCreate::Failed;
    umask(saved);
    ASSERT_TRUE(set);
    ASSERT_EQ(create, NamedMutexCreate::Created);
    EXPECT_EQ(PermissionBits(directory), 0700u);
    EXPECT_EQ(PermissionBits(directory + "/masked"), 0600u);
    NamedMutexHandle opened = nullptr;
    EXPECT_TRUE(OpenNamedMutex("masked", opened));
    CloseNamedMutex(opened);
    CloseNamedMutex(created);
  }
}

TEST_F(NamedMutexTest, MissingDirectoryIsCreatedPrivate) {
  const std::string missing = temp.File("new");
  ASSERT_TRUE(SetNamedMutexDirectory(missing.c_str()));
  EXPECT_EQ(PermissionBits(missing), 0700u);

  NamedMutexHandle handle = nullptr;
  ASSERT_EQ(CreateNamedMutex("in-new", handle), NamedMutexCreate::Created);
  EXPECT_EQ(PermissionBits(missing + "/in-new"), 0600u);
  CloseNamedMutex(handle);
}

TEST_F(NamedMutexTest, LinkPlantedUnderTheNameIsNotFollowed) {
  const std::string directory = temp.File("locks");
  const std::string target = temp.File("target");
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), (directory + "/planted").c_str()), 0);

  NamedMutexHandle handle = nullptr;
  EXPECT_EQ(CreateNamedMutex("planted", handle), NamedMutexCreate::Failed);
  EXPECT_FALSE(OpenNamedMutex("planted", handle));
  EXPECT_EQ(fs::file_size(target), 4u);
}

// Threads that each hold a handle of their own take turns: an update made under the mutex as a

// separate read and write is never lost, and every wait that sleeps is woken in time.

// A file under the name that some process holds, but that no Create of ours made: empty, or the

// size of another layout.

TEST_F(NamedMutexTest, OpenRefusesAFileNoCreateMade) {
  for (const size_t size : {size_t{0}, size_t{40}}) {
    SCOPED_TRACE(size);
    const std::string name = "foreign-" + std::to_string(size);
    const std::string path = temp.File("locks") + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(size, '\0');
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);

    NamedMutexHandle handle = nullptr;
    EXPECT_FALSE(OpenNamedMutex(name.c_str(), handle));
    EXPECT_EQ(handle, nullptr);
    close(fd);
  }
}

TEST_F(NamedMutexDefaultDirectoryTest, PrivateDirectoryLivesInTheUsersAndGoesAgain) {
  const fs::path base = fs::path(runtime.path()) / kFolder;

  ASSERT_TRUE(UsePrivateNamedMutexDirectory(kFolder));
  EXPECT_FALSE(UsePrivateNamedMutexDirectory(kFolder));
  EXPECT_EQ(PermissionBits(base), 0700u);
  NamedMutexHandle handle = nullptr;
  ASSERT_EQ(CreateNamedMutex("private", handle), NamedMutexCreate::Created);
  int directories = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
    ++directories;
    EXPECT_EQ(PermissionBits(entry.path()), 0700u);
    EXPECT_TRUE(fs::exists(entry.path() / "private"));
  }
  EXPECT_EQ(directories, 1);
  CloseNamedMutex(handle);

  RemovePrivateNamedMutexDirectory();
  EXPECT_TRUE(fs::is_empty(base));
  // Names are back where they were before.
  ASSERT_EQ(CreateNamedMutex("private", handle), NamedMutexCreate::Created);
  EXPECT_TRUE(fs::is_empty(base));
  CloseNamedMutex(handle);
}

TEST_F(NamedMutexDefaultDirectoryTest, TheUsersDirectoryForAFolderHoldsTheNames) {
  ASSERT_TRUE(UseUserNamedMutexDirectory(kFolder));
  EXPECT_EQ(PermissionBits(runtime.File(kFolder)), 0700u);
  NamedMutexHandle handle = nullptr;
  ASSERT_EQ(CreateNamedMutex("user", handle), NamedMutexCreate::Created);
  EXPECT_TRUE(fs::exists(fs::path(runtime.File(kFolder)) / "user"));
  CloseNamedMutex(handle);
}

TEST_F(NamedMutexDefaultDirectoryTest, DirectoryLeftOpenToOthersIsMadePrivate) {
  const std::string base = runtime.File(kFolder);
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  ASSERT_TRUE(UsePrivateNamedMutexDirectory(kFolder));
  EXPECT_EQ(PermissionBits(base), 0700u);
  RemovePrivateNamedMutexDirectory();
}

TEST_F(NamedMutexDefaultDirectoryTest, PrivateDirectoriesAreMadePrivateWhateverTheUmask) {
  for (const mode_t mask : {0077, 0022, 0777, 0000}) {
    SCOPED_TRACE(mask);
    const std::string user = runtime.File("umask-" + std::to_string(mask));
    ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", user.c_str(), 1), 0);
    const mode_t saved = umask(mask);
    const bool used = UsePrivateNamedMutexDirectory(kFolder);
    umask(saved);
    ASSERT_TRUE(used);
    EXPECT_EQ(PermissionBits(user + "/" + kFolder), 0700u);
    for (const fs::directory_entry& entry : fs::directory_iterator(user + "/" + kFolder)) {
      EXPECT_EQ(PermissionBits(entry.path()), 0700u);
    }
    RemovePrivateNamedMutexDirectory();
  }
}

// XDG_RUNTIME_DIR is taken only when it names a real directory of this user that no one else may

// write to; anything else leads to the directory of our own in /tmp.

TEST_F(NamedMutexDefaultDirectoryTest, RuntimeDirectoryThatIsNotTheUsersIsPassedOver) {
  const std::string fallback = "/tmp/" + std::string(kFolder) + "-" + std::to_string(geteuid());
  const std::string file = runtime.File("file");
  std::ofstream(file) << "x";
  const std::string open = runtime.File("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string link = runtime.File("link");
  ASSERT_EQ(symlink(runtime.path().c_str(), link.c_str()), 0);
  std::vector<const char*> passedOver = {nullptr, "", "relative/dir", file.c_str(), open.c_str(),
                                         link.c_str()};
  const std::string missing = runtime.File("missing");
  passedOver.push_back(missing.c_str());
  // After su the variable still names the previous user's directory.
  const std::string others = runtime.File("others");
  if (MakeAnotherUsersDirectory(others, 0700)) passedOver.push_back(others.c_str());
  char path[PATH_MAX];
  for (const char* value : passedOver) {
    SCOPED_TRACE(value == nullptr ? "(unset)" : value);
    if (value == nullptr) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", value, 1);
    }
    ASSERT_TRUE(UserNamedMutexDirectory(kFolder, path, sizeof path));
    EXPECT_EQ(std::string(path), fallback);
  }
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_TRUE(UserNamedMutexDirectory(kFolder, path, sizeof path));
  EXPECT_EQ(std::string(path), runtime.File(kFolder));
  EXPECT_FALSE(fs::exists(missing));
  if (geteuid() != 0) GTEST_SKIP() << "all but " << kNeedsRoot;
}

// The id of a process that has ended and been waited for.

pid_t EndedProcessId() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(NamedMutexDefaultDirectoryTest, StartTakesAwayWhatEndedRunsLeftAndNothingElse) {
  const std::string base = runtime.File(kFolder);
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  const std::string ended = std::to_string(EndedProcessId());
  auto make = [&](const std::string& name, bool withLock = true) {
    const std::string path = base + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
    if (withLock) std::ofstream(path + "/TrimmoxProcess") << std::string(8, '\0');
    return path;
  };
  const std::string abandoned = make("private-" + ended + "-a1b2c3");
  const std::string empty = make("private-" + ended + "-d4e5f6", false);
  const std::string running = make("private-" + std::to_string(getpid()) + "-g7h8i9");
  const std::string oldStyle = make("private-j0k1l2");
  const std::string other = make("other-" + ended + "-m3n4o5");
  // Its lock is still held: by a process of another PID namespace, say.
  const std::string held = make("private-" + ended + "-p6q7r8");
  const int heldLock = open((held + "/TrimmoxProcess").c_str(), O_RDWR);
  ASSERT_GE(heldLock, 0);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(heldLock, F_OFD_SETLK, &lock), 0);
  // Something no run of ours puts there.
  const std::string unknown = make("private-" + ended + "-s9t0u1");
  ASSERT_EQ(mkdir((unknown + "/inner").c_str(), 0700), 0);
  const std::string target = make("target");
  const std::string link = base + "/private-" + ended + "-v2w3x4";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string others = base + "/private-" + ended + "-y5z6a7";
  const bool withOthers = MakeAnotherUsersDirectory(others, 0700);

  ASSERT_TRUE(UsePrivateNamedMutexDirectory(kFolder));
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_FALSE(fs::exists(empty));
  for (const std::string& kept : {running, oldStyle, other, held, unknown, target}) {
    SCOPED_TRACE(kept);
    EXPECT_TRUE(fs::is_directory(kept));
  }
  EXPECT_TRUE(fs::exists(held + "/TrimmoxProcess"));
  EXPECT_TRUE(fs::exists(target + "/TrimmoxProcess"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::is_directory(others), withOthers);
  RemovePrivateNamedMutexDirectory();
  close(heldLock);
  if (!withOthers) GTEST_SKIP() << "all but " << kNeedsRoot;
}

#else
// A front end whose copies run side by side gives each its own names, apart from those set
// before, which come back afterwards.
TEST_F(NamedMutexTest, PrivateNamesStandApartAndGoAgain) {
  NamedMutexHandle outside = nullptr;
  ASSERT_EQ(CreateNamedMutex("name", outside), NamedMutexCreate::Created);
  ASSERT_TRUE(UsePrivateNamedMutexDirectory(kFolder));
  EXPECT_FALSE(UsePrivateNamedMutexDirectory(kFolder));
  NamedMutexHandle inside = nullptr;
  EXPECT_EQ(CreateNamedMutex("name", inside), NamedMutexCreate::Created);
  CloseNamedMutex(inside);
  RemovePrivateNamedMutexDirectory();
  NamedMutexHandle again = nullptr;
  EXPECT_EQ(CreateNamedMutex("name", again), NamedMutexCreate::AlreadyExists);
  EXPECT_EQ(again, nullptr);
  CloseNamedMutex(outside);
}

TEST(NamedMutexFiles, LinuxOnly) {
  GTEST_SKIP() << "Windows names are kernel objects: no directory, files or links to check";
}
#endif

}  // namespace
