#include "jobs/named_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Points this process's names at a directory of the test's own, whose path a second process can
// be given; each test sets its own, so that tests run in one process do not meet either.
struct LockDirectory {
  TempDir temp;
  LockDirectory() { EXPECT_TRUE(SetNamedMutexDirectory(temp.path().c_str())); }
};

class NamedLockTest : public testing::Test {
 protected:
  LockDirectory directory;
};

// Runs on a thread of its own: opens the name, takes the mutex, and keeps it until told.
class OwnerThread {
 public:
  explicit OwnerThread(const char* name) {
    std::promise<bool> acquired;
    std::future<bool> acquiredFuture = acquired.get_future();
    thread_ = std::thread([this, name, promise = std::move(acquired)]() mutable {
      NamedLock lock{};
      const bool ok = lock.Open(name) && lock.Acquire(-1);
      promise.set_value(ok);
      release_.get_future().wait();
      released_ = lock.Release();
      lock.Close();
    });
    owns_ = acquiredFuture.get();
  }
  ~OwnerThread() {
    if (thread_.joinable()) ReleaseAndJoin();
  }
  bool owns() const { return owns_; }
  bool ReleaseAndJoin() {
    release_.set_value();
    thread_.join();
    return released_;
  }

 private:
  std::thread thread_;
  std::promise<void> release_;
  bool owns_ = false;
  bool released_ = false;
};

// What another thread sees when it tries to take the mutex at once through a lock of its own.
bool OtherThreadCanAcquire(const char* name) {
  bool acquired = false;
  std::thread([&] {
    NamedLock lock{};
    acquired = lock.Open(name) && lock.Acquire(0);
    if (acquired) lock.Release();
    lock.Close();
  }).join();
  return acquired;
}

TEST_F(NamedLockTest, LockWithAHandleRefusesCreateAndOpenAndKeepsItsHandle) {
  enum class Call { Create, Open };
  // "fresh" is held by no one, so only the lock's own handle can make Create refuse it; "other"
  // is held elsewhere, so only the lock's own handle can make Open refuse it.
  const struct {
    Call call;
    const char* name;
  } cases[] = {
      {Call::Create, "held"}, {Call::Create, "fresh"}, {Call::Open, "held"}, {Call::Open, "other"}};
  NamedLock existing{};
  ASSERT_TRUE(existing.Create("other"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call == Call::Create ? "Create " : "Open ") + c.name);
    NamedLock lock{};
    ASSERT_TRUE(lock.Create("held"));
    const NamedMutexHandle first = lock.handle;
    EXPECT_FALSE(c.call == Call::Create ? lock.Create(c.name) : lock.Open(c.name));
    EXPECT_EQ(lock.handle, first);
    EXPECT_FALSE(lock.owned);
    EXPECT_TRUE(lock.Acquire(0));
    EXPECT_TRUE(lock.Release());
    lock.Close();
    // A refused Create must not have made the name.
    NamedLock probe{};
    EXPECT_FALSE(probe.Open("fresh"));
  }
  existing.Close();
}

TEST_F(NamedLockTest, CreateFailsWhileAnotherLockOfThisProcessHoldsTheName) {
  NamedLock first{};
  NamedLock second{};
  ASSERT_TRUE(first.Create("name"));
  EXPECT_FALSE(second.Create("name"));
  EXPECT_EQ(second.handle, nullptr);
  ASSERT_TRUE(second.Open("name"));
  first.Close();
  // The opened handle keeps the name alive after its creator has gone.
  NamedLock third{};
  EXPECT_FALSE(third.Create("name"));
  second.Close();
  EXPECT_TRUE(third.Create("name"));
  EXPECT_TRUE(third.Acquire(0));
  EXPECT_TRUE(third.Release());
  third.Close();
}

enum class Ending { ClosesItsHandle, Exits, IsKilled };

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::ClosesItsHandle: return "ClosesItsHandle";
    case Ending::Exits: return "Exits";
    case Ending::IsKilled: return "IsKilled";
  }
  return "Unknown";
}
void PrintTo(Ending ending, std::ostream* out) { *out << EndingName(ending); }

class NamedLockCreatorProcess : public testing::TestWithParam<Ending> {
 protected:
  LockDirectory directory;
};

TEST_P(NamedLockCreatorProcess, CreateFailsUntilTheCreatorIsGone) {
  HelperProcess helper(NAMED_LOCK_HELPER, directory.temp.path());
  ASSERT_EQ(helper.Ask("create shared"), "ok");

  NamedLock lock{};
  EXPECT_FALSE(lock.Create("shared"));
  EXPECT_EQ(lock.handle, nullptr);

  switch (GetParam()) {
    case Ending::ClosesItsHandle:
      ASSERT_EQ(helper.Ask("close"), "ok");
      break;
    case Ending::Exits:
      helper.Finish();
      break;
    case Ending::IsKilled:
      helper.Kill();
      break;
  }
  EXPECT_TRUE(lock.Create("shared"));
  EXPECT_TRUE(lock.Acquire(0));
  EXPECT_TRUE(lock.Release());
  lock.Close();
}

INSTANTIATE_TEST_SUITE_P(Endings, NamedLockCreatorProcess,
                         testing::Values(Ending::ClosesItsHandle, Ending::Exits, Ending::IsKilled),
                         [](const testing::TestParamInfo<Ending>& info) {
                           return std::string(EndingName(info.param));
                         });

TEST_F(NamedLockTest, OwnerKilledWhileOwningIsTakenOver) {
  // Until its parent reaps it, a killed process stays behind as a zombie: ended all the same.
  for (const bool reaped : {true, false}) {
    SCOPED_TRACE(reaped ? "reaped" : "not yet reaped");
    const char* name = reaped ? "job-reaped" : "job-unreaped";
    NamedLock lock{};
    ASSERT_TRUE(lock.Create(name));
    {
      HelperProcess owner(NAMED_LOCK_HELPER, directory.temp.path());
      ASSERT_EQ(owner.Ask(std::string("open ") + name), "ok");
      ASSERT_EQ(owner.Ask("acquire -1"), "ok");
      EXPECT_FALSE(lock.Acquire(0));
      if (reaped) {
        owner.Kill();
        ASSERT_TRUE(lock.Acquire(-1));
      } else {
        owner.KillAndLeaveUnreaped();
        ASSERT_TRUE(lock.Acquire(5000));
      }
    }
    EXPECT_TRUE(lock.owned);

    // Taken over, the mutex keeps working between processes.
    HelperProcess next(NAMED_LOCK_HELPER, directory.temp.path());
    ASSERT_EQ(next.Ask(std::string("open ") + name), "ok");
    EXPECT_EQ(next.Ask("acquire 0"), "no");
    EXPECT_TRUE(lock.Release());
    EXPECT_EQ(next.Ask("acquire 0"), "ok");
    EXPECT_FALSE(lock.Acquire(0));
    EXPECT_EQ(next.Ask("release"), "ok");
    EXPECT_TRUE(lock.Acquire(0));
    EXPECT_TRUE(lock.Release());
    lock.Close();
  }
}

// An owner in another process holds the lock file, so no number of slices run out makes a waiter
// take the mutex from it.
TEST_F(NamedLockTest, OwnerInAnotherProcessKeepsTheMutexWhileItLives) {
  NamedLock lock{};
  ASSERT_TRUE(lock.Create("held"));
  HelperProcess owner(NAMED_LOCK_HELPER, directory.temp.path());
  ASSERT_EQ(owner.Ask("open held"), "ok");
  ASSERT_EQ(owner.Ask("acquire 0"), "ok");
  EXPECT_FALSE(lock.Acquire(200));  // twenty slices
  EXPECT_EQ(owner.Ask("release"), "ok");
  EXPECT_TRUE(lock.Acquire(0));
  EXPECT_TRUE(lock.Release());
  lock.Close();
}

TEST_F(NamedLockTest, OpenNeedsAHandleHeldSomewhere) {
  enum class Before { NeverCreated, CreatedAndClosed, StillHeld };
  const struct {
    Before before;
    bool opens;
  } cases[] = {{Before::NeverCreated, false}, {Before::CreatedAndClosed, false},
               {Before::StillHeld, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.before));
    const std::string name = "open-" + std::to_string(static_cast<int>(c.before));
    NamedLock creator{};
    if (c.before != Before::NeverCreated) {
      ASSERT_TRUE(creator.Create(name.c_str()));
    }
    if (c.before == Before::CreatedAndClosed) creator.Close();  // leaves a stale file behind

    NamedLock lock{};
    EXPECT_EQ(lock.Open(name.c_str()), c.opens);
    EXPECT_EQ(lock.handle != nullptr, c.opens);
    lock.Close();
    creator.Close();
  }
}

TEST_F(NamedLockTest, AcquireOnAnEmptyLockFailsWithoutWaiting) {
  for (const int32_t timeout : {-1, 0, 10, -7}) {
    SCOPED_TRACE(timeout);
    NamedLock lock{};
    EXPECT_FALSE(lock.Acquire(timeout));
    EXPECT_FALSE(lock.owned);
    // The same after a Close.
    ASSERT_TRUE(lock.Create("empty"));
    lock.Close();
    EXPECT_FALSE(lock.Acquire(timeout));
    EXPECT_FALSE(lock.owned);
  }
}

TEST_F(NamedLockTest, TimedAcquireWhileAnotherThreadOwnsTimesOut) {
  NamedLock lock{};
  ASSERT_TRUE(lock.Create("busy"));
  OwnerThread owner("busy");
  ASSERT_TRUE(owner.owns());
  const struct {
    int32_t timeout;
    std::chrono::milliseconds atLeast;
  } cases[] = {{10, std::chrono::milliseconds(9)},
               {0, std::chrono::milliseconds(0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(lock.Acquire(c.timeout));
    const Clock::duration elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, c.atLeast);
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    EXPECT_FALSE(lock.owned);
  }
  EXPECT_TRUE(owner.ReleaseAndJoin());
  EXPECT_TRUE(lock.Acquire(10));
  EXPECT_TRUE(lock.Release());
  lock.Close();
}

// A timeout other than -1 is one wait of that many milliseconds taken unsigned, as the system's
// wait takes it: a negative one is a very long wait, never a plain try.
TEST_F(NamedLockTest, ANegativeTimeoutOtherThanMinusOneWaits) {
  NamedLock lock{};
  ASSERT_TRUE(lock.Create("negative"));
  OwnerThread owner("negative");
  ASSERT_TRUE(owner.owns());
  std::thread releaser([&] {
    // Not for ordering: long enough that a try would long have given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    owner.ReleaseAndJoin();
  });
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(lock.Acquire(-5));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  releaser.join();
  EXPECT_TRUE(lock.Release());
  lock.Close();
}

TEST_F(NamedLockTest, AcquiringTwiceNeedsOneRelease) {
  NamedLock lock{};
  ASSERT_TRUE(lock.Create("twice"));
  EXPECT_TRUE(lock.Acquire(0));
  EXPECT_TRUE(lock.Acquire(-1));
  EXPECT_TRUE(lock.Release());
  EXPECT_FALSE(lock.owned);
  EXPECT_FALSE(lock.Release());
  EXPECT_TRUE(OtherThreadCanAcquire("twice"));
  lock.Close();
}

TEST_F(NamedLockTest, ReleaseWithoutOwningFailsAndChangesNothing) {
  NamedLock lock{};
  ASSERT_TRUE(lock.Create("mine"));
  const NamedMutexHandle handle = lock.handle;
  EXPECT_FALSE(lock.Release());
  EXPECT_FALSE(lock.owned);
  EXPECT_EQ(lock.handle, handle);
  ASSERT_TRUE(lock.Acquire(0));

  // A thread whose lock wrongly believes it owns the mutex: the system refuses the release, the
  // lock still says owned, and the mutex stays with this thread.
  bool released = true;
  bool stillOwned = false;
  bool acquiredAfterwards = true;
  std::thread([&] {
    NamedLock other{};
    if (!other.Open("mine")) return;
    other.owned = true;
    released = other.Release();
    stillOwned = other.owned;
    other.owned = false;
    acquiredAfterwards = other.Acquire(0);
    other.Close();
  }).join();
  EXPECT_FALSE(released);
  EXPECT_TRUE(stillOwned);
  EXPECT_FALSE(acquiredAfterwards);
  EXPECT_TRUE(lock.owned);
  EXPECT_TRUE(lock.Release());
  lock.Close();
}

TEST_F(NamedLockTest, CloseAlwaysEmptiesTheLock) {
  NamedLock lock{};
  EXPECT_TRUE(lock.Close());
  EXPECT_EQ(lock.handle, nullptr);

  ASSERT_TRUE(lock.Create("closing"));
  NamedLock other{};
  ASSERT_TRUE(other.Open("closing"));
  ASSERT_TRUE(lock.Acquire(0));
  EXPECT_TRUE(lock.Close());
  EXPECT_EQ(lock.handle, nullptr);
  EXPECT_FALSE(lock.owned);
  EXPECT_TRUE(lock.Close());
  // Closing the handle it was owned through abandoned the mutex, and the next waiter takes it.
  EXPECT_TRUE(other.Acquire(0));
  EXPECT_TRUE(other.Release());
  other.Close();
}

TEST_F(NamedLockTest, UnlimitedAcquireWaitsUntilTheOwnerReleases) {
  NamedLock lock{};
  ASSERT_TRUE(lock.Create("wait"));
  ASSERT_TRUE(lock.Acquire(0));

  std::atomic<bool> releasing{false};
  std::promise<void> waiting;
  bool acquired = false;
  bool sawRelease = false;
  std::thread waiter([&] {
    NamedLock other{};
    if (!other.Open("wait")) {
      waiting.set_value();
      return;
    }
    waiting.set_value();
    acquired = other.Acquire(-1);
    sawRelease = releasing.load();
    if (acquired) other.Release();
    other.Close();
  });
  waiting.get_future().wait();
  // Not for ordering (the atomic does that): long enough for several 100 ms slices to time out,
  // so that a wait that gives up after one of them shows.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  releasing.store(true);
  EXPECT_TRUE(lock.Release());
  waiter.join();
  EXPECT_TRUE(acquired);
  EXPECT_TRUE(sawRelease);
  lock.Close();
}

}  // namespace
