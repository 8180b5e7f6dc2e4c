#pragma once
// The level of a frame read from its own data, without decoding it: one byte a frame, which the
// scan keeps beside the frame table.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

// The byte's values: unknown (a frame whose data cannot be read or does not hold together),
// digital silence (no audio bits at all), else 2 to 255 for -126.5 to 0 dBFS in half decibels.
constexpr uint8_t kLevelUnknown = 0;
constexpr uint8_t kLevelSilence = 1;
constexpr uint8_t kLevelLoudest = 255;

// The most bytes behind the header that FrameLevel reads: a Layer II frame's check word, bit
// allocation, scalefactor selection and scalefactors, two channels and 30 subbands at most.
constexpr uint32_t kLevelBytes = 176;

// The level of the frame whose accepted header is header (four bytes in file order), from the
// count bytes that follow the header (at most the rest of the frame; kLevelBytes are enough).
uint8_t FrameLevel(const uint8_t* header, const uint8_t* body, uint32_t count);

// A level in half decibels from 0 dBFS at 255, held to the bytes' range.
inline uint8_t ClampedLevel(int32_t level) {
  return static_cast<uint8_t>(level < 2 ? 2 : level > kLevelLoudest ? kLevelLoudest : level);
}

// Where a Layer III frame's granule blocks lie behind its header, for the scan, which asks once
// for each new header and reads every frame of it inline: blocks 0 for Layers I and II.
struct Layer3Form {
  uint8_t blocks;     // granules times channels: 4, 2 or 1
  uint8_t stride;     // bits from one block to the next: 59 in MPEG-1, 63 in MPEG-2 and 2.5
  uint8_t first;      // the bit behind the header where the first block begins
  uint8_t bytes;      // the bytes behind the header that the side information ends at
  uint8_t switching;  // the shift that brings a block's window_switching_flag to bit 0
  uint8_t kind;       // its place in kLayer3Forms
  int16_t base;       // the level byte of a block whose gain and table share are 0
};

// The form of a version (MPEG-1, or MPEG-2 and 2.5), channel count and check word. The opening
// bits: main_data_begin, the private bits and (MPEG-1) each channel's scalefactor selection.
// window_switching_flag is a block's bit 33 in MPEG-1 and 38 in MPEG-2 and 2.5, counted from bit
// 0 at the top of the 64-bit word it is read from. The base: the mapping in frame_level.cpp.
constexpr Layer3Form Layer3FormFor(uint32_t kind) {
  const bool mpeg1 = (kind & 4) == 0, mono = (kind & 2) != 0;
  const uint32_t check = (kind & 1) != 0 ? 2 : 0;  // the check word's bytes
  const uint32_t channels = mono ? 1 : 2;
  const uint32_t opening = mpeg1 ? 9 + (mono ? 5 : 3) + 4 * channels : 8 + channels;
  const uint32_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  return Layer3Form{static_cast<uint8_t>((mpeg1 ? 2 : 1) * channels),
                    static_cast<uint8_t>(mpeg1 ? 59 : 63), static_cast<uint8_t>(8 * check + opening),
                    static_cast<uint8_t>(check + sideInfo), static_cast<uint8_t>(mpeg1 ? 30 : 25),
                    static_cast<uint8_t>(kind), static_cast<int16_t>(mpeg1 ? -412 : -404)};
}
constexpr std::array<Layer3Form, 8> kLayer3Forms = {
    Layer3FormFor(0), Layer3FormFor(1), Layer3FormFor(2), Layer3FormFor(3),
    Layer3FormFor(4), Layer3FormFor(5), Layer3FormFor(6), Layer3FormFor(7)};
static_assert(kLayer3Forms[0].bytes == 32 && kLayer3Forms[7].bytes == 11);

Layer3Form Layer3FormOf(const uint8_t* header);

// A Huffman table's share of a block's level, in half decibels: the table bounds the largest
// quantized value |q| of its region (tables 0 to 15: 0,1,2,2,-,3,3,5,5,5,7,7,7,15,-,15; 16 to
// 31: 15 + 2^linbits - 1, and above the table of one linbits fewer, of which the geometric middle
// is taken), and a line of |q| dequantizes to |q|^(4/3) times the gain's step: 18.4 * log2|q|
// (frame_level.cpp tells why not 16). Tables 4 and 14 are not used; they count as their
// neighbours below.
constexpr std::array<uint8_t, 32> kTableShare = {
    0,  0,  18, 18, 18, 29,  29,  43,  43,  43, 52,  52,  52,  72,  72,  72,
    74, 76, 80, 87, 109, 140, 175, 221, 87, 96, 109, 124, 140, 158, 193, 221};

// The level of a Layer III frame of that form from form.bytes bytes behind its header: the
// loudest of its blocks with audio bits, each 3 * global_gain plus the share of the loudest of
// its Huffman tables (table_select: three regions, two in a block whose window switches), silence
// when none has any, unknown when a block claims more big values than its 576 lines hold. A
// block opens with part2_3_length (12 bits), big_values (9), global_gain (8), scalefac_compress
// (4 in MPEG-1, 9 in MPEG-2 and 2.5) and window_switching_flag; behind it the tables follow at
// once, or behind block_type and mixed_block_flag (3 bits) when the window switches. Each block's
// fields are taken from one 8-byte load, which stays inside the side information for every form.
[[gnu::always_inline]] inline uint8_t Layer3LevelIn(const uint8_t* body, Layer3Form form) {
  int32_t loudest = -1;
  bool bad = false;
  for (uint32_t block = 0, bit = form.first; block < form.blocks; ++block, bit += form.stride) {
    uint64_t word;
    __builtin_memcpy(&word, body + (bit >> 3), 8);
    word = __builtin_bswap64(word) << (bit & 7);
    // The tables of a block whose window switches lie 3 bits further: shifted back into the place
    // of the others, the third table's place then holds other fields, which count as table 0.
    // Without a branch: which blocks switch is no pattern that the processor could learn.
    const uint32_t switches = word >> form.switching & 1;
    const uint64_t tables = word << (3 * switches) >> (form.switching - 15);
    const uint32_t share = std::max({kTableShare[tables >> 10 & 31], kTableShare[tables >> 5 & 31],
                                     kTableShare[tables & 31 & (switches - 1)]});
    const auto level = static_cast<int32_t>(3 * (word >> 35 & 0xFF) + share);
    bad |= (word >> 43 & 0x1FF) > 288;
    loudest = (word >> 52) != 0 && level > loudest ? level : loudest;
  }
  if (bad) return kLevelUnknown;
  if (loudest < 0) return kLevelSilence;
  return ClampedLevel(loudest + form.base);
}

// Layer3LevelIn made for each of the forms, whose fields are then constants: the compiler turns
// the shifts by them into shifts by fixed counts and unrolls the loop, which halves the cost.
template <size_t... kKinds>
[[gnu::always_inline]] inline uint8_t Layer3LevelOfKind(const uint8_t* body, uint32_t kind,
                                                        std::index_sequence<kKinds...>) {
  uint8_t level = kLevelUnknown;
  (void)((kind == kKinds && (level = Layer3LevelIn(body, kLayer3Forms[kKinds]), true)) || ...);
  return level;
}
[[gnu::always_inline]] inline uint8_t Layer3Level(const uint8_t* body, Layer3Form form) {
  return Layer3LevelOfKind(body, form.kind, std::make_index_sequence<kLayer3Forms.size()>{});
}

// The levels of count frames in file order, each frame whose neighbours on both sides have a
// level as well (not unknown, not silence) taken to the median of the three: a single frame
// that an encoder quantized far off its neighbours (frame_level.cpp) no longer stands out, while
// a step in loudness, which lasts, stays where it is. Unknown and silent frames stay as they are.
void SmoothLevels(uint8_t* levels, uint32_t count);

// A level of 2 or more in dBFS (the RMS of a full-scale square wave is 0 dBFS).
inline float LevelDecibels(uint8_t level) { return (static_cast<float>(level) - kLevelLoudest) * 0.5f; }
