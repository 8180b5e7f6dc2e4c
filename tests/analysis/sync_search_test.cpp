#include "analysis/sync_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t FirstPair(const std::vector<uint8_t>& bytes, uint32_t count, uint8_t second) {
  for (uint32_t i = 0; i + 1 < count; ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] & second) == second) return i;
  }
  return count;
}

// Every length up to a few blocks and every place of the pair, in junk that holds 0xFF often
// (pairs whose second byte lacks a bit included), in zeros, and in runs of 0xFF.
TEST(SyncSearch, FindsTheFirstPairWhereverItStands) {
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const uint8_t second : {0xE0, 0xFB, 0xE2, 0x00}) {
    for (int fill = 0; fill < 3; ++fill) {
      for (uint32_t count = 0; count < 300; ++count) {
        std::vector<uint8_t> bytes(count + 64);  // the search must not look past count
        for (uint8_t& byte : bytes) {
          const uint32_t r = next() >> 24;
          byte = fill == 0 ? (r % 3 == 0 ? 0xFF : static_cast<uint8_t>(r & 0x1F)) : fill == 1 ? 0 : 0xFF;
        }
        if (fill == 0 && count > 0) bytes[next() % count] = 0xFF;
        for (uint32_t i = count; i < bytes.size(); ++i) bytes[i] = 0xFF;
        ASSERT_EQ(FindSyncCandidate(bytes.data(), count, second), FirstPair(bytes, count, second))
            << "count " << count << " fill " << fill << " second " << int(second);
      }
    }
  }
}

// A pair at every place of a large buffer of zeros, one at a time.
TEST(SyncSearch, FindsALonePairAtEveryPlace) {
  std::vector<uint8_t> bytes(1000, 0);
  for (uint32_t at = 0; at + 1 < bytes.size(); ++at) {
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xE3;
    ASSERT_EQ(FindSyncCandidate(bytes.data(), 1000, 0xE0), at);
    ASSERT_EQ(FindSyncCandidate(bytes.data(), at + 1, 0xE0), at + 1);  // its second byte is out
    bytes[at] = bytes[at + 1] = 0;
  }
}

}  // namespace
