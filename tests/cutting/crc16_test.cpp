// The music CRC over runs long enough for the folding path: every length around its block sizes,
// from every place in a block, from any CRC so far, and in pieces as the copy takes it.

#include "cutting/crc16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

uint16_t Bitwise(uint16_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

std::vector<uint8_t> Junk(size_t count) {
  std::vector<uint8_t> bytes(count);
  uint32_t seed = 12345;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

TEST(Crc16Long, IsTheBitwiseCrcForEveryLengthPlaceAndStart) {
  const std::vector<uint8_t> bytes = Junk(1400);
  for (const uint16_t start : {0x0000, 0xFFFF, 0x1234, 0x8001}) {
    for (size_t place = 0; place < 16; place += 5) {
      for (size_t count = 0; count + place <= 1300; ++count) {
        ASSERT_EQ(UpdateCrc16(start, bytes.data() + place, count),
                  Bitwise(start, bytes.data() + place, count))
            << "start " << start << " place " << place << " count " << count;
      }
    }
  }
}

// A long run, whole and in uneven pieces, and runs of one byte value (0xFF throughout is where a
// fold that dropped a carry-less product's top bit would show).
TEST(Crc16Long, SameInPiecesAndOverUniformRuns) {
  const std::vector<uint8_t> bytes = Junk(1 << 20);
  const uint16_t whole = Bitwise(0, bytes.data(), bytes.size());
  EXPECT_EQ(UpdateCrc16(0, bytes.data(), bytes.size()), whole);
  uint16_t crc = 0;
  for (size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 4099 + 1) {
    const size_t count = std::min(step, bytes.size() - at);
    crc = UpdateCrc16(crc, bytes.data() + at, count);
  }
  EXPECT_EQ(crc, whole);
  for (const uint8_t value : {0x00, 0xFF, 0x80}) {
    const std::vector<uint8_t> run(5000, value);
    EXPECT_EQ(UpdateCrc16(0x5A5A, run.data(), run.size()), Bitwise(0x5A5A, run.data(), run.size()))
        << int(value);
  }
}

}  // namespace
