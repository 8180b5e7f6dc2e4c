#include "cutting/crc16.h"

#include <array>

#include "analysis/frame_header.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRIMMOX_CLMUL 1
#endif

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

uint16_t Crc16ByTables(uint16_t crc, const uint8_t* bytes, size_t count) {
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


#ifdef TRIMMOX_CLMUL
// The remainder of x^power divided by the polynomial x^16 + x^15 + x^2 + 1 (0x8005), bit d the
// coefficient of x^d.
constexpr uint32_t PowerMod(uint32_t power) {
  uint32_t rest = 1;
  for (uint32_t i = 0; i < power; ++i) {
    rest <<= 1;
    if ((rest & 0x10000) != 0) rest ^= 0x18005;
  }
  return rest;
}

// A remainder as the carry-less multiply takes a reflected factor: the coefficient of x^d in bit
// 63 - d of a 64-bit half.
constexpr uint64_t Reflected(uint32_t rest) {
  uint64_t value = 0;
  for (uint32_t d = 0; d < 16; ++d) value |= static_cast<uint64_t>((rest >> d) & 1) << (63 - d);
  return value;
}

// In the reflected order of this CRC a block of 16 bytes loaded as one 128-bit number holds the
// coefficient of x^(127 - j) in bit j, and the product of two reflected 64-bit halves comes out
// one power of x too low. A block that stands distance bytes before the block it is folded onto
// is worth its low half times x^(8 distance + 64) and its high half times x^(8 distance), so each
// half is multiplied by the remainder of one power less than that.
struct FoldBy {
  uint64_t low;
  uint64_t high;
};
constexpr FoldBy Folding(uint32_t distance) {
  return {Reflected(PowerMod(8 * distance + 63)), Reflected(PowerMod(8 * distance - 1))};
}

constexpr FoldBy kBy64 = Folding(64);
constexpr FoldBy kBy16 = Folding(16);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i block, __m128i onto,
                                                             __m128i by) {
  const __m128i low = _mm_clmulepi64_si128(block, by, 0x00);
  const __m128i high = _mm_clmulepi64_si128(block, by, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), onto);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Constants(FoldBy by) {
  return _mm_set_epi64x(static_cast<int64_t>(by.high), static_cast<int64_t>(by.low));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load16(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Four blocks of 16 bytes at a time, each folded onto the one 64 bytes on, so that four products
// are under way at once; then the four onto each other, and the rest 16 bytes at a time. What is
// left is a block of 16 bytes with the CRC of all the bytes folded into it, which the tables
// finish. The CRC so far goes into the first two bytes: in this reflected order a CRC that starts
// at crc is the one that starts at 0 over bytes whose first two are taken XOR crc.
__attribute__((target("pclmul,sse4.1"))) uint16_t Crc16ByFolding(uint16_t crc, const uint8_t* bytes,
                                                                  size_t count) {
  const __m128i by64 = Constants(kBy64);
  const __m128i by16 = Constants(kBy16);
  __m128i a = _mm_xor_si128(Load16(bytes), _mm_cvtsi32_si128(crc));
  __m128i b = Load16(bytes + 16);
  __m128i c = Load16(bytes + 32);
  __m128i d = Load16(bytes + 48);
  size_t i = 64;
  for (; i + 64 <= count; i += 64) {
    a = Fold(a, Load16(bytes + i), by64);
    b = Fold(b, Load16(bytes + i + 16), by64);
    c = Fold(c, Load16(bytes + i + 32), by64);
    d = Fold(d, Load16(bytes + i + 48), by64);
  }
  __m128i folded = Fold(Fold(Fold(a, b, by16), c, by16), d, by16);
  for (; i + 16 <= count; i += 16) folded = Fold(folded, Load16(bytes + i), by16);
  uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), folded);
  return Crc16ByTables(Crc16ByTables(0, last, 16), bytes + i, count - i);
}

// Asked before main, so the processor's description is read first.
const bool kHasClmul =
    (__builtin_cpu_init(), __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"));
#endif

}  // namespace

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, size_t count) {
#ifdef TRIMMOX_CLMUL
  // Folding pays from a few blocks on; a header's few bytes go through the tables.
  if (kHasClmul && count >= 256) return Crc16ByFolding(crc, bytes, count);
#endif
  return Crc16ByTables(crc, bytes, count);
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
