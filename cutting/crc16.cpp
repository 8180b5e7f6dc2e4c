#include "cutting/crc16.h"

#include <array>

#include "analysis/frame_header.h"

namespace {

// Tables for eight bytes at a time: kTables[0][v] is the CRC of the byte v alone, for the
// reflected polynomial 0xA001; kTables[k][v] that of v followed by k zero bytes. A run of eight
// bytes then takes eight lookups at once instead of eight in a chain: the music CRC of a piece
// reads every byte of its frames.
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t value = 0; value < 256; ++value) {
    uint16_t crc = static_cast<uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    tables[0][value] = crc;
  }
  for (size_t k = 1; k < tables.size(); ++k) {
    for (uint32_t value = 0; value < 256; ++value) {
      const uint16_t before = tables[k - 1][value];
      tables[k][value] = static_cast<uint16_t>((before >> 8) ^ tables[0][before & 0xFF]);
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();
static_assert(kTables[0][1] == 0xC0C1 && kTables[0][255] == 0x4040);

}  // namespace

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t* b = bytes + i;
    const uint16_t low = static_cast<uint16_t>(crc ^ (b[0] | b[1] << 8));
    crc = static_cast<uint16_t>(kTables[7][low & 0xFF] ^ kTables[6][low >> 8] ^ kTables[5][b[2]] ^
                                kTables[4][b[3]] ^ kTables[3][b[4]] ^ kTables[2][b[5]] ^
                                kTables[1][b[6]] ^ kTables[0][b[7]]);
  }
  for (; i < count; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

void PutCheckWord(uint8_t* frame, uint32_t sideInfoLength) {
  if ((frame[1] & kProtectionMask) != 0) return;  // the bit is 0 where a check word follows
  // At most 34 bytes a frame, a few frames a piece: one bit at a time.
  uint16_t crc = 0xFFFF;
  const auto take = [&crc](uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x8005 : crc << 1);
    }
  };
  take(frame[2]);
  take(frame[3]);
  for (uint32_t i = 0; i < sideInfoLength; ++i) take(frame[kHeaderLength + kCheckWordLength + i]);
  frame[kHeaderLength] = static_cast<uint8_t>(crc >> 8);
  frame[kHeaderLength + 1] = static_cast<uint8_t>(crc);
}
