#pragma once
// Hints about memory.

#include <cstddef>

// Asks the system to give the pages of [begin, begin + size) their memory now, in one go, rather
// than one page at a time at the first write to each: a table written from its start on then
// takes the faults of its pages together. Nothing changes that the program sees, and nothing
// happens where the system cannot do it.
void PrepareMemory(void* begin, size_t size);
