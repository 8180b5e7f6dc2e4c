#pragma once
// Memory that runs out on demand: the test executable is linked with -Wl,--wrap for realloc and
// for the aligned operator new that returns null, the two ways the program asks for its large
// blocks (the frame table; the file buffers and the copy buffer). Every other allocation, the
// tests' own among them, is left alone.

namespace failing_allocations {

enum class Kind { Realloc, AlignedNew };

// The count-th request of that kind from now on fails (1: the next one), and only that one.
void FailAt(Kind kind, int count);
// No request fails any more, and the requests are counted from 0 again.
void Heal();
// The requests of that kind since the last FailAt or Heal.
int Requests(Kind kind);

}  // namespace failing_allocations
