#pragma once
// The level of a frame read from its own data, without decoding it: one byte a frame, which the
// scan keeps beside the frame table.

#include <cstdint>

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
};
Layer3Form Layer3FormOf(const uint8_t* header);

// The level of a Layer III frame of that form from form.bytes bytes behind its header: the
// loudest gain of the blocks with audio bits (part2_3_length, 12 bits, then big_values, 9, and
// global_gain, 8, open each block), silence when none has any, unknown when a block claims more
// big values than its 576 lines hold. Each block's fields are taken from one 8-byte load, which
// stays inside the side information for every form.
inline uint8_t Layer3Level(const uint8_t* body, Layer3Form form) {
  int32_t loudest = -1;
  bool bad = false;
  for (uint32_t block = 0, bit = form.first; block < form.blocks; ++block, bit += form.stride) {
    uint64_t word;
    __builtin_memcpy(&word, body + (bit >> 3), 8);
    word = __builtin_bswap64(word) << (bit & 7);
    const auto gain = static_cast<int32_t>(word >> 35 & 0xFF);
    bad |= (word >> 43 & 0x1FF) > 288;
    loudest = (word >> 52) != 0 && gain > loudest ? gain : loudest;
  }
  if (bad) return kLevelUnknown;
  if (loudest < 0) return kLevelSilence;
  // In half decibels from 0 dBFS at 255: 3 * gain - 568 (frame_level.cpp tells why).
  return ClampedLevel(3 * loudest - 313);
}

// A level of 2 or more in dBFS (the RMS of a full-scale square wave is 0 dBFS).
inline float LevelDecibels(uint8_t level) { return (static_cast<float>(level) - kLevelLoudest) * 0.5f; }
