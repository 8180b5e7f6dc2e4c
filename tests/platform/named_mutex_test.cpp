#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test names its mutexes in a directory of its own, also when the tests share a process.
class NamedMutexTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetNamedMutexDirectory(temp.File("locks").c_str())); }
  TempDir temp;
};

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

unsigned PermissionBits(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return ~0u;
  return status.st_mode & 07777;
}

TEST_F(NamedMutexTest, DirectoryOthersCouldReachOrReplaceIsRefused) {
  const std::string open = temp.File("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  const std::string good = temp.File("good");
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  const std::string link = temp.File("link");
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  const std::string file = temp.File("file");
  std::ofstream(file) << "x";
  ASSERT_EQ(chmod(file.c_str(), 0700), 0);

  for (const std::string& refused : {open, link, file, std::string()}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(SetNamedMutexDirectory(refused.c_str()));
  }
  EXPECT_TRUE(SetNamedMutexDirectory(good.c_str()));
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

TEST_F(NamedMutexTest, RefusesNamesThatAreNotOneFileName) {
  const std::string longest(255, 'n');
  for (const std::string& name : {std::string(), std::string("a/b"), std::string("."),
                                  std::string(".."), longest + "n"}) {
    SCOPED_TRACE(name);
    NamedMutexHandle handle = nullptr;
    EXPECT_EQ(CreateNamedMutex(name.c_str(), handle), NamedMutexCreate::Failed);
    EXPECT_FALSE(OpenNamedMutex(name.c_str(), handle));
    EXPECT_EQ(handle, nullptr);
  }
  NamedMutexHandle handle = nullptr;
  ASSERT_EQ(CreateNamedMutex(longest.c_str(), handle), NamedMutexCreate::Created);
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

// What a thread with a handle of its own gets from a wait of timeoutMs.
NamedMutexWait WaitOnAnotherThread(const char* name, uint32_t timeoutMs) {
  NamedMutexWait result = NamedMutexWait::Failed;
  std::thread([&] {
    NamedMutexHandle handle = nullptr;
    if (!OpenNamedMutex(name, handle)) return;
    result = WaitNamedMutex(handle, timeoutMs);
    if (result == NamedMutexWait::Acquired) ReleaseNamedMutex(handle);
    CloseNamedMutex(handle);
  }).join();
  return result;
}

TEST_F(NamedMutexTest, OwnershipIsRecursiveThroughTheSameHandle) {
  NamedMutexHandle created = nullptr;
  ASSERT_EQ(CreateNamedMutex("recursive", created), NamedMutexCreate::Created);
  ASSERT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(created, 1000), NamedMutexWait::Acquired);
  EXPECT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_EQ(WaitOnAnotherThread("recursive", 0), NamedMutexWait::TimedOut);
  EXPECT_TRUE(ReleaseNamedMutex(created));  // the last level
  EXPECT_EQ(WaitOnAnotherThread("recursive", 0), NamedMutexWait::Acquired);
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
  EXPECT_EQ(WaitNamedMutex(created, 0), NamedMutexWait::Acquired);  // the waiter ended owning it
  EXPECT_TRUE(ReleaseNamedMutex(created));
  EXPECT_EQ(WaitOnAnotherThread("abandoned", 0), NamedMutexWait::Acquired);
  CloseNamedMutex(created);
}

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
  const fs::path base = fs::path(runtime.path()) / "trimmox";

  ASSERT_TRUE(UsePrivateNamedMutexDirectory());
  EXPECT_FALSE(UsePrivateNamedMutexDirectory());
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

TEST_F(NamedMutexDefaultDirectoryTest, DirectoryOthersCouldReachIsRefused) {
  const std::string base = runtime.File("trimmox");
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  EXPECT_FALSE(UsePrivateNamedMutexDirectory());
}

}  // namespace
