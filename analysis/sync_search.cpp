#include "analysis/sync_search.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRIMMOX_AVX2 1
#endif

namespace {

// Jumps from 0xFF to 0xFF. In junk the next one is a few hundred bytes on, and a call of memchr
// each time costs more than the bytes it looks at.
uint32_t FindFromFF(const uint8_t* bytes, uint32_t count, uint8_t second) {
  uint32_t from = 0;
  while (from + 1 < count) {
    const auto* found =
        static_cast<const uint8_t*>(std::memchr(bytes + from, 0xFF, count - 1 - from));
    if (found == nullptr) break;
    const auto at = static_cast<uint32_t>(found - bytes);
    if ((bytes[at + 1] & second) == second) return at;
    from = at + 1;
  }
  return count;
}

#ifdef TRIMMOX_AVX2
__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// Where both bytes of a pair pass: 32 pairs, from the one that begins at bytes.
__attribute__((target("avx2"))) inline __m256i Pairs(const uint8_t* bytes, __m256i all,
                                                      __m256i bits) {
  return _mm256_and_si256(_mm256_cmpeq_epi8(Load32(bytes), all),
                          _mm256_cmpeq_epi8(_mm256_and_si256(Load32(bytes + 1), bits), bits));
}

// 64 pairs at a time, with no branch that junk would make the processor guess wrong.
__attribute__((target("avx2"))) uint32_t FindWithAvx2(const uint8_t* bytes, uint32_t count,
                                                      uint8_t second) {
  const __m256i all = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i bits = _mm256_set1_epi8(static_cast<char>(second));
  uint32_t i = 0;
  for (; i + 65 <= count; i += 64) {  // the pairs that begin at i to i + 63
    const __m256i low = Pairs(bytes + i, all, bits);
    const __m256i high = Pairs(bytes + i + 32, all, bits);
    const __m256i either = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(either, either)) continue;
    const uint64_t found =
        static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
    return i + static_cast<uint32_t>(__builtin_ctzll(found));
  }
  return i + FindFromFF(bytes + i, count - i, second);
}

// Asked before main, so the processor's description is read first.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

uint32_t FindSyncCandidate(const uint8_t* bytes, uint32_t count, uint8_t second) {
#ifdef TRIMMOX_AVX2
  if (kHasAvx2) return FindWithAvx2(bytes, count, second);
#endif
  return FindFromFF(bytes, count, second);
}
