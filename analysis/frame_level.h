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
  int16_t base;       // the level byte of a block whose gain and shares are 0
  uint8_t bands;      // the sample rate's scalefactor bands: its place in kBandEdges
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
                    static_cast<uint8_t>(kind), static_cast<int16_t>(mpeg1 ? -378 : -375), 0};
}
constexpr std::array<Layer3Form, 8> kLayer3Forms = {
    Layer3FormFor(0), Layer3FormFor(1), Layer3FormFor(2), Layer3FormFor(3),
    Layer3FormFor(4), Layer3FormFor(5), Layer3FormFor(6), Layer3FormFor(7)};
static_assert(kLayer3Forms[0].bytes == 32 && kLayer3Forms[7].bytes == 11);

// The form of a Layer III header, with its sample rate's bands; blocks 0 for other layers.
Layer3Form Layer3FormOf(const uint8_t* header);

namespace level_tables {

// log2 for the tables below, which the compiler works out: x = m * 2^e with m in [1, 2), and
// ln m by the series of atanh, which for m < 2 converges in a few dozen terms.
constexpr double Log2(double x) {
  double e = 0;
  while (x >= 2) x /= 2, e += 1;
  while (x < 1) x *= 2, e -= 1;
  const double z = (x - 1) / (x + 1), z2 = z * z;
  double term = z, sum = 0;
  for (int k = 0; k < 40; ++k, term *= z2) sum += term / (2 * k + 1);
  return e + 2 * sum / 0.69314718055994531;
}
constexpr double Exp2(double x) {  // for x <= 0
  double whole = 1;
  while (x < -1) x += 1, whole /= 2;
  double term = 1, sum = 1;
  for (int k = 1; k < 30; ++k) term *= x * 0.69314718055994531 / k, sum += term;
  return whole * sum;
}
constexpr int32_t Rounded(double x) { return static_cast<int32_t>(x < 0 ? x - 0.5 : x + 0.5); }

// The largest |q| that each Huffman table holds (tables 4 and 14 are not used and count as
// their neighbours), and for the tables with linbits the geometric middle between that and the
// bound of the table of the next fewer linbits, since the encoder took this one because the
// other did not hold the value.
constexpr double Log2OfTableMiddle(uint32_t table) {
  constexpr std::array<uint8_t, 16> kBounds = {0, 1, 2, 2, 2, 3, 3, 5, 5, 5, 7, 7, 7, 15, 15, 15};
  constexpr std::array<uint8_t, 16> kLinbits = {1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
  if (table < 16) return kBounds[table] == 0 ? 0 : Log2(kBounds[table]);
  const uint32_t linbits = kLinbits[table - 16];
  uint32_t fewer = 0;  // the most linbits of any table below this one's
  for (uint32_t l : kLinbits) fewer = l < linbits && l > fewer ? l : fewer;
  const double bound = 15.0 + (1u << linbits) - 1, below = fewer == 0 ? 15.0 : 15.0 + (1u << fewer) - 1;
  return (Log2(below + 1) + Log2(bound)) / 2;
}

}  // namespace level_tables

// A region's share of its block's level in half decibels, from its Huffman table: 15.8 * log2 of
// the table's middle |q| (a line of |q| decodes to |q|^(4/3) steps; frame_level.cpp tells why
// 15.8 and not 16). Table 0 codes only zeros: such a region adds nothing, which kNoShare, far
// below any share, makes it do without a branch.
constexpr int16_t kNoShare = -4000;
constexpr std::array<int16_t, 32> kTableShare = [] {
  std::array<int16_t, 32> shares{};
  shares[0] = kNoShare;
  for (uint32_t t = 1; t < 32; ++t) {
    shares[t] = static_cast<int16_t>(level_tables::Rounded(15.814 * level_tables::Log2OfTableMiddle(t)));
  }
  return shares;
}();

// A region's share from its count of lines, in half decibels: 2.1 * log2 n (energy grows with
// the lines that carry it, less than in proportion: frame_level.cpp); a region of no lines adds
// nothing.
constexpr std::array<int16_t, 577> kLinesShare = [] {
  std::array<int16_t, 577> shares{};
  shares[0] = kNoShare;
  for (uint32_t n = 1; n < shares.size(); ++n) {
    shares[n] = static_cast<int16_t>(level_tables::Rounded(2.1012 * level_tables::Log2(n)));
  }
  return shares;
}();

// What a region's largest scalefactor width takes off its share, in half decibels: 2.24 for
// each step that the width allows (2^slen - 1), twice that with scalefac_scale.
constexpr std::array<std::array<uint8_t, 8>, 2> kWidthCost = [] {
  std::array<std::array<uint8_t, 8>, 2> costs{};
  for (uint32_t scale = 0; scale < 2; ++scale) {
    for (uint32_t slen = 0; slen < 8; ++slen) {
      costs[scale][slen] = static_cast<uint8_t>(level_tables::Rounded(2.2397 * ((1u << slen) - 1) * (1 + scale)));
    }
  }
  return costs;
}();

// What adding a level to one d half decibels louder adds to the louder, in half decibels: the
// sum of two energies as 20 * log10(1 + 10^(-d / 20)), 6 at d = 0 and 0 from d = 40 on.
constexpr std::array<uint8_t, 40> kSumGain = [] {
  std::array<uint8_t, 40> gains{};
  for (uint32_t d = 0; d < gains.size(); ++d) {
    gains[d] = static_cast<uint8_t>(level_tables::Rounded(20 * 0.30102999566 * level_tables::Log2(1 + level_tables::Exp2(-3.3219280949 * d / 20.0))));
  }
  return gains;
}();
inline int32_t SummedLevel(int32_t a, int32_t b) {
  const int32_t d = a > b ? a - b : b - a;
  return std::max(a, b) + (d < 40 ? kSumGain[d] : 0);
}

// The first line of each long-block scalefactor band and the end, 576, by sample rate: MPEG-1
// 44.1, 48 and 32 kHz; 22.05 kHz (and 16, 11.025 and 12 kHz, whose bands are the same), 24 kHz,
// 8 kHz.
constexpr std::array<std::array<uint16_t, 23>, 6> kBandEdges = {{
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 388, 454, 520, 576},
    {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
}};

// The scalefactors' widths that scalefac_compress gives, packed 3 bits each for the groups of
// bands that share a width, with in bits 12 and 13 which grouping: MPEG-1 (16 values): bands 0
// to 10 and 11 to 20 (grouping 3); MPEG-2 and 2.5 (512 values, long blocks): groups of 6, 5, 5, 5
// bands (grouping 0), 6, 5, 7, 3 (1) or 11, 10 (2).
constexpr std::array<uint16_t, 16> kWidthsMpeg1 = [] {
  constexpr std::array<uint8_t, 16> kSlen1 = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
  constexpr std::array<uint8_t, 16> kSlen2 = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
  std::array<uint16_t, 16> packed{};
  for (uint32_t c = 0; c < 16; ++c) packed[c] = static_cast<uint16_t>(kSlen1[c] | kSlen2[c] << 3 | 3 << 12);
  return packed;
}();
constexpr std::array<uint16_t, 512> kWidthsMpeg2 = [] {
  std::array<uint16_t, 512> packed{};
  for (uint32_t c = 0; c < 512; ++c) {
    uint32_t s[4] = {0, 0, 0, 0}, grouping = 0;
    if (c < 400) {
      s[0] = (c >> 4) / 5, s[1] = (c >> 4) % 5, s[2] = (c & 15) >> 2, s[3] = c & 3;
    } else if (c < 500) {
      const uint32_t v = c - 400;
      s[0] = (v >> 2) / 5, s[1] = (v >> 2) % 5, s[2] = v & 3, grouping = 1;
    } else {
      const uint32_t v = c - 500;
      s[0] = v / 3, s[1] = v % 3, grouping = 2;
    }
    packed[c] = static_cast<uint16_t>(s[0] | s[1] << 3 | s[2] << 6 | s[3] << 9 | grouping << 12);
  }
  return packed;
}();
// The group of each long-block band (0 to 21) under each grouping; kNoGroup past the last group,
// where no scalefactors are sent.
constexpr uint8_t kNoGroup = 4;
constexpr std::array<std::array<uint8_t, 22>, 4> kGroupOfBand = {{
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, kNoGroup},
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, kNoGroup},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, kNoGroup},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
}};
constexpr uint32_t WidthOfBand(uint32_t packed, uint32_t band) {
  const uint32_t group = kGroupOfBand[packed >> 12][band];
  return group == kNoGroup ? 0 : packed >> (3 * group) & 7;
}

// What the scalefactors' width of each band takes off a region that begins in it (kWidthCost of
// WidthOfBand), by scalefac_scale and scalefac_compress, scale * the compress values + compress:
// one lookup a region where the width took three.
template <size_t kValues>
constexpr std::array<std::array<uint8_t, 22>, 2 * kValues> BandCosts(const std::array<uint16_t, kValues>& widths) {
  std::array<std::array<uint8_t, 22>, 2 * kValues> costs{};
  for (uint32_t scale = 0; scale < 2; ++scale) {
    for (uint32_t c = 0; c < kValues; ++c) {
      for (uint32_t band = 0; band < 22; ++band) costs[scale * kValues + c][band] = kWidthCost[scale][WidthOfBand(widths[c], band)];
    }
  }
  return costs;
}
constexpr auto kBandCostsMpeg1 = BandCosts(kWidthsMpeg1);
constexpr auto kBandCostsMpeg2 = BandCosts(kWidthsMpeg2);

// A level in half decibels so low that it adds nothing to any other; a block's level below
// kNoTableLevel comes of regions that all add nothing.
constexpr int32_t kNoLevel = -100000;
constexpr int32_t kNoTableLevel = kNoShare / 2;

// A block's level in half decibels above its form's base, from its fields: 3 * global_gain and
// the sum, as energies, of its big-value regions' shares, each the share of its table and of its
// lines less the cost of its scalefactors' width (frame_level.cpp); below kNoTableLevel when no
// region has a table and lines. head is the 64-bit word from the block's first bit on (part2_3_length at the top),
// tail the 64 bits that end at the byte where the block ends, tailShift the bits of tail behind
// the block's last bit.
template <bool kMpeg1>
[[gnu::always_inline]] inline int32_t BlockLevel(uint64_t head, uint64_t tail, uint32_t tailShift,
                                                 const std::array<uint16_t, 23>& edges) {
  constexpr uint32_t kStride = kMpeg1 ? 59 : 63, kCompressBits = kMpeg1 ? 4 : 9;
  constexpr uint32_t kSwitch = 29 + kCompressBits;  // the window_switching_flag's bit in the block
  // A field of width bits at bit at of the block, read from the tail.
  const auto field = [&](uint32_t at, uint32_t width) {
    return static_cast<uint32_t>(tail >> (tailShift + kStride - at - width)) & ((1u << width) - 1);
  };
  // More than 576 lines makes the frame's level unknown (Layer3LevelIn); held to 576 meanwhile.
  const uint32_t lines = std::min(2 * static_cast<uint32_t>(head >> 43 & 0x1FF), 576u);
  const uint32_t gain = static_cast<uint32_t>(head >> 35 & 0xFF);
  const uint32_t compress = field(29, kCompressBits);
  const uint32_t scale = field(kStride - 2, 1);
  const std::array<uint8_t, 22>& costs = [&]() -> const std::array<uint8_t, 22>& {
    if constexpr (kMpeg1) return kBandCostsMpeg1[scale * kWidthsMpeg1.size() + compress];
    return kBandCostsMpeg2[scale * kWidthsMpeg2.size() + compress];
  }();
  const bool switches = field(kSwitch, 1) != 0;
  // The regions: a switching window's first ends at line 36 (72 at 8 kHz) and its second holds
  // the rest of the big values; otherwise region0_count and region1_count name their bands.
  uint32_t tables[3], ends[3], bands[3] = {0, 0, 0};
  if (switches) {
    tables[0] = field(kSwitch + 4, 5), tables[1] = field(kSwitch + 9, 5), tables[2] = 0;
    ends[0] = edges[6] == 72 ? 72 : 36, ends[1] = ends[2] = lines;  // 8 kHz: bands twice as wide
    bands[1] = kMpeg1 ? 8 : 6;
  } else {
    tables[0] = field(kSwitch + 1, 5), tables[1] = field(kSwitch + 6, 5), tables[2] = field(kSwitch + 11, 5);
    const uint32_t first = field(kSwitch + 16, 4) + 1, second = std::min(first + field(kSwitch + 20, 3) + 1, 22u);
    ends[0] = edges[first], ends[1] = edges[second], ends[2] = lines;
    bands[1] = first, bands[2] = std::min(second, 21u);
  }
  // The first region's share is the sum so far: every share lies far above kNoLevel, to which the
  // sum would add nothing.
  int32_t level = 0;
  uint32_t begin = 0;
  for (uint32_t r = 0; r < 3; ++r) {
    const uint32_t end = std::min(ends[r], lines), count = end > begin ? end - begin : 0;
    const int32_t share = kTableShare[tables[r]] + kLinesShare[count] - costs[bands[r]];
    level = r == 0 ? share : SummedLevel(level, share);
    begin = std::max(begin, end);
  }
  return level + static_cast<int32_t>(3 * gain);
}

// The level of a Layer III frame of that form from form.bytes bytes behind its header: its
// loudest granule's, each granule's the energy mean of its channels' blocks (BlockLevel), silence
// when no block has audio bits, unknown when a block claims more big values than its 576 lines
// hold. A block opens with part2_3_length (12 bits), big_values (9), global_gain (8),
// scalefac_compress (4 in MPEG-1, 9 in MPEG-2 and 2.5) and window_switching_flag; behind it the
// tables and region counts, or (when the window switches) block_type, mixed_block_flag and two
// tables; scalefac_scale is its last bit but one. Each block is read from two 8-byte loads, one
// from its first byte and one ending at its last, which stay inside the side information.
[[gnu::always_inline]] inline uint8_t Layer3LevelIn(const uint8_t* body, Layer3Form form, uint32_t bands) {
  const auto& edges = kBandEdges[bands];
  const uint32_t channels = form.stride == 59 ? form.blocks / 2 : form.blocks;
  int32_t loudest = kNoLevel, granule = kNoLevel;
  bool bad = false, audio = false;
  for (uint32_t block = 0, bit = form.first; block < form.blocks; ++block, bit += form.stride) {
    uint64_t head, tail;
    const uint32_t endByte = (bit + form.stride + 7) >> 3;
    __builtin_memcpy(&head, body + (bit >> 3), 8);
    __builtin_memcpy(&tail, body + endByte - 8, 8);
    head = __builtin_bswap64(head) << (bit & 7);
    tail = __builtin_bswap64(tail);
    const uint32_t tailShift = 8 * endByte - bit - form.stride;
    bad |= (head >> 43 & 0x1FF) > 288;
    const bool hasAudio = (head >> 52) != 0;
    audio |= hasAudio;
    const int32_t level = !hasAudio ? kNoLevel
                          : form.stride == 59 ? BlockLevel<true>(head, tail, tailShift, edges)
                                              : BlockLevel<false>(head, tail, tailShift, edges);
    granule = SummedLevel(granule, level);
    if ((block + 1) % channels == 0) {
      // Two channels' mean: their sum less 3 dB. Mid and side, which hold the same energy as
      // left and right together, read alike.
      loudest = std::max(loudest, granule - (channels == 2 ? 6 : 0));
      granule = kNoLevel;
    }
  }
  if (bad) return kLevelUnknown;
  if (!audio) return kLevelSilence;
  // Audio bits but no region with a table (count1 values only): as quiet as a level goes.
  return loudest < kNoTableLevel ? 2 : ClampedLevel(loudest + form.base);
}

// Layer3LevelIn made for each of the forms, whose fields are then constants: the compiler turns
// the shifts by them into shifts by fixed counts and unrolls the loop.
template <size_t... kKinds>
[[gnu::always_inline]] inline uint8_t Layer3LevelOfKind(const uint8_t* body, uint32_t kind, uint32_t bands,
                                                        std::index_sequence<kKinds...>) {
  uint8_t level = kLevelUnknown;
  (void)((kind == kKinds && (level = Layer3LevelIn(body, kLayer3Forms[kKinds], bands), true)) || ...);
  return level;
}
[[gnu::always_inline]] inline uint8_t Layer3Level(const uint8_t* body, Layer3Form form) {
  return Layer3LevelOfKind(body, form.kind, form.bands, std::make_index_sequence<kLayer3Forms.size()>{});
}

// The levels of count frames in file order, each frame whose neighbours on both sides have a
// level as well (not unknown, not silence) taken to the median of the three: a single frame
// that an encoder quantized far off its neighbours (frame_level.cpp) no longer stands out, while
// a step in loudness, which lasts, stays where it is. Unknown and silent frames stay as they are.
void SmoothLevels(uint8_t* levels, uint32_t count);
// One frame's level so smoothed, from its own and its neighbours' levels before smoothing.
inline uint8_t SmoothedLevel(uint8_t before, uint8_t self, uint8_t after) {
  if (before <= kLevelSilence || self <= kLevelSilence || after <= kLevelSilence) return self;
  return std::max(std::min(before, self), std::min(std::max(before, self), after));
}

// A level of 2 or more in dBFS (the RMS of a full-scale square wave is 0 dBFS).
inline float LevelDecibels(uint8_t level) { return (static_cast<float>(level) - kLevelLoudest) * 0.5f; }
