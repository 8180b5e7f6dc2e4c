#include "tests/faults/failing_allocations.h"

#include <atomic>
#include <cstddef>
#include <new>

extern "C" void* __real_realloc(void* block, size_t size);
extern "C" void* __real__ZnwmSt11align_val_tRKSt9nothrow_t(size_t size, std::align_val_t alignment,
                                                            const std::nothrow_t& tag);

namespace {

using failing_allocations::Kind;

// Set before the job that asks starts and read back after it ended; the job's thread counts.
struct Counter {
  std::atomic<int> count{0};
  std::atomic<int> failAt{0};  // 0: none fails
};
Counter g_requests[2];

// Counts a request; true when it is the one to fail.
bool Fails(Kind kind) {
  Counter& requests = g_requests[static_cast<int>(kind)];
  const int count = ++requests.count;
  return count == requests.failAt.load();
}

}  // namespace

extern "C" void* __wrap_realloc(void* block, size_t size) {
  return Fails(Kind::Realloc) ? nullptr : __real_realloc(block, size);
}

// operator new(std::size_t, std::align_val_t, const std::nothrow_t&)
extern "C" void* __wrap__ZnwmSt11align_val_tRKSt9nothrow_t(size_t size, std::align_val_t alignment,
                                                            const std::nothrow_t& tag) {
  return Fails(Kind::AlignedNew) ? nullptr
                                 : __real__ZnwmSt11align_val_tRKSt9nothrow_t(size, alignment, tag);
}

namespace failing_allocations {

void FailAt(Kind kind, int count) {
  Counter& requests = g_requests[static_cast<int>(kind)];
  requests.count = 0;
  requests.failAt = count;
}

void Heal() {
  for (Counter& requests : g_requests) {
    requests.failAt = 0;
    requests.count = 0;
  }
}

int Requests(Kind kind) { return g_requests[static_cast<int>(kind)].count; }

}  // namespace failing_allocations
