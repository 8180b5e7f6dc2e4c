// Times the named mutex's operations in loops and prints nanoseconds per round: a Create, Wait,
// Release and Close of a name, as a job makes its lock; a Wait and Release through an open
// handle, as a job answers a stop request; and two threads with handles of their own passing it
// back and forth. Usage: bench_named_mutex_loop DIRECTORY [ROUNDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/named_mutex.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPerRound(Clock::time_point start, long rounds) {
  const std::chrono::duration<double, std::nano> took = Clock::now() - start;
  return took.count() / static_cast<double>(rounds);
}

bool CreateWaitReleaseClose(long rounds) {
  const auto start = Clock::now();
  for (long i = 0; i < rounds; ++i) {
    NamedMutexHandle handle = nullptr;
    if (CreateNamedMutex("bench", handle) != NamedMutexCreate::Created) return false;
    const bool ok = WaitNamedMutex(handle, 0) == NamedMutexWait::Acquired && ReleaseNamedMutex(handle);
    CloseNamedMutex(handle);
    if (!ok) return false;
  }
  std::printf("create+wait+release+close  %10.0f ns\n", NsPerRound(start, rounds));
  return true;
}

bool WaitRelease(long rounds) {
  NamedMutexHandle handle = nullptr;
  if (CreateNamedMutex("bench", handle) != NamedMutexCreate::Created) return false;
  bool ok = true;
  const auto start = Clock::now();
  for (long i = 0; i < rounds && ok; ++i) {
    ok = WaitNamedMutex(handle, 0) == NamedMutexWait::Acquired && ReleaseNamedMutex(handle);
  }
  if (ok) std::printf("wait+release               %10.0f ns\n", NsPerRound(start, rounds));
  CloseNamedMutex(handle);
  return ok;
}

// Each thread takes the mutex, and gives it up, `rounds` times; whoever waits sleeps or polls.
bool TwoThreads(long rounds) {
  NamedMutexHandle created = nullptr;
  if (CreateNamedMutex("bench", created) != NamedMutexCreate::Created) return false;
  bool ok[2] = {true, true};
  const auto start = Clock::now();
  auto run = [&](int which) {
    NamedMutexHandle handle = nullptr;
    if (!OpenNamedMutex("bench", handle)) {
      ok[which] = false;
      return;
    }
    for (long i = 0; i < rounds && ok[which]; ++i) {
      ok[which] = WaitNamedMutex(handle, 10000) == NamedMutexWait::Acquired &&
                  ReleaseNamedMutex(handle);
    }
    CloseNamedMutex(handle);
  };
  std::thread first(run, 0);
  std::thread second(run, 1);
  first.join();
  second.join();
  CloseNamedMutex(created);
  if (ok[0] && ok[1]) {
    std::printf("two threads, wait+release  %10.0f ns\n", NsPerRound(start, 2 * rounds));
  }
  return ok[0] && ok[1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || !SetNamedMutexDirectory(argv[1])) {
    std::fprintf(stderr, "usage: bench_named_mutex_loop DIRECTORY [ROUNDS]\n");
    return 2;
  }
  const long rounds = argc == 3 ? std::atol(argv[2]) : 100000;
  if (rounds <= 0) return 2;
  const bool ok = CreateWaitReleaseClose(rounds) && WaitRelease(rounds) && TwoThreads(rounds);
  if (!ok) std::fprintf(stderr, "a named mutex call failed\n");
  return ok ? 0 : 1;
}
