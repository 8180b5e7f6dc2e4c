#pragma once
// The search for where a frame may begin: the first byte of a header is 0xFF, and the second has
// at least the bits that its search asks for.

#include <cstdint>

// The first offset i in bytes[0, count - 1) with bytes[i] == 0xFF and (bytes[i + 1] & second) ==
// second; count when there is none.
uint32_t FindSyncCandidate(const uint8_t* bytes, uint32_t count, uint8_t second);
