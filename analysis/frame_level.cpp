#include "analysis/frame_level.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/frame_header.h"

// How the bits a frame begins with become a level.
//
// Layer III: a granule's global gain sets the coarsest quantizer step of its channel, 2^(gain/4),
// 1.5 dB a step, and a line quantized to |q| decodes to |q|^(4/3) steps; the scalefactors, which
// lie in the audio data and are not read here, make the steps of their bands finer. The big
// values fall in up to three regions, each coded with the smallest Huffman table that holds its
// largest |q| (kTableShare takes the middle of what the table holds). A block's energy is taken as
// the sum over its regions of
//
//   2^(gain / 2) * middle|q|^(2.63) * lines^0.35 * 2^(-0.37 * (2^slen - 1) * (1 + scalefac_scale))
//
// with slen the scalefactors' width (from scalefac_compress) of the band the region begins in;
// in half decibels 3 * gain + 15.8 * log2|q| + 2.1 * log2 lines - 2.24 * (2^slen - 1) * (1 +
// scalefac_scale), the regions summed as energies (kSumGain). A granule's level is the energy
// mean of its channels, so that mid and side, which together hold what left and right hold, read
// as left and right would; the frame's is its loudest granule's, 378 half decibels below the sum
// in MPEG-1 and 375 in MPEG-2 and 2.5.
//
// Why each term, found by measurement: per granule, the side information of tones (100 Hz to
// 8 kHz), white, pink and brown noise (one channel, two alike, two apart) and tones over noise at
// -10 to -65 dBFS, encoded with lame (128 and 320 kbit/s, -V 2, -V 5, 22.05, 24, 11.025 and
// 8 kHz) and ffmpeg (128 and 192 kbit/s, -q:a 4), against the RMS of each channel (or of mid and
// side) that ffmpeg decodes. The encoders differ by some 35 dB at the same loudness under the gain
// and the largest table alone, for three reasons:
// - How the energy spreads. A tone's lies in a line or two, which the largest table bounds; noise
//   spreads over hundreds of lines of smaller values, and at low rates the encoder codes fewer
//   lines with larger tables. The lines' share (0.35 of their count's decibels) and the regions
//   summed are what fits both; the slope of the table's share (2.63 where |q|^(4/3) alone gives
//   2.67) too.
// - The scalefactors. Under the variable rates the gain is the step of the coarsest band and
//   large scalefactors (widths 4 and 3, 15 and 7 steps of 3 dB) make the others finer: noise read
//   from the gain 13 to 20 dB higher there than at the constant rates. The widths bound the scalefactors, which is
//   all the side information tells of them: 1.1 dB for each step a width allows is the fit.
// - Stereo. Two channels of noise coded as mid and side read 15 dB apart from the same noise in
//   one channel under the largest block; their energy mean does not.
// The bits per line, the region counts' place, the block type and the granule's length (576 lines
// in MPEG-2 and 2.5 too) brought less than a decibel more. The constants are the least-squares
// fit of the files' median levels, with the errors beyond 3 dB weighed more, then 2 dB added
// to the base so that white noise, which finding pauses rests on, reads around its RMS at the
// constant rates where it read 3 to 6 dB low. What remains (the calibration test holds each
// bound): noise within 3 dB at 320 kbit/s and white noise at 22.05 and 11.025 kHz, elsewhere up to
// 10 dB high at constant rates and 12 dB at variable ones; tones within 3 dB at 320 and
// 192 kbit/s and 8 kHz, up to 12 dB high at 128 kbit/s and 22.05 kHz, and up to 15 dB low at
// -V 2, -V 5 and -q:a 4, where a tone's band needs no finer step than the gain's and the widths
// that the noise around it asks for take too much off. On a made album (white noise at -43 dB
// inside music, a pause of -62 dB noise) the two stay on either side of -50 dB at every setting
// above, stereo and mono, but 11.025 kHz, whose low-pass takes the -43 dB noise itself down to
// -50 dB; half-second steps of music correlate with the decoded RMS at r = 0.91 to 0.99, and at
// 0.87 (-V 2) and 0.83 (-q:a 4).
//
// Now and then an encoder gives a single granule a large table and large scalefactors (at the
// start of a note, say), which the side information cannot tell from a loud granule: the scan
// takes each frame between two frames with levels to the median of the three (SmoothLevels).
// A granule whose channel has no audio bits (part2_3_length 0) decodes to zeros: silence.
//
// Layers I and II: a scalefactor index i scales a subband's samples by 2^(1 - i/3), 6 dB - 2 dB
// a step, and is chosen as the smallest scale above the peak of its part of the frame (a third in
// Layer II, whose selection says which parts share one). The level is the channels' mean of the
// sum of the scales' squares, each weighed by the parts it scales, 6 dB less: a sine's RMS lies
// 3 dB below its peak and noise's further (the peak of 12 samples of noise is some 6 dB above
// their RMS), and the scale rounds up by a decibel on average, so tones read 1 to 3 dB low and
// noise 1 to 3 dB high. Measured on sines and noise from -6 to -65 dBFS made into Layer II at
// 64 kbit/s mono and 192 kbit/s stereo: within 3 dB of the decoded RMS; the largest scalefactor
// alone read white noise 7 dB low, its energy spread over all the subbands. A frame with no
// subband allocated decodes to zeros: silence.

namespace {

// Reads bits most significant first from a byte range; reading past it sets overrun.
struct BitReader {
  const uint8_t* bytes;
  uint32_t bitCount;
  uint32_t at = 0;
  bool overrun = false;

  uint32_t Read(uint32_t n) {
    if (at + n > bitCount) {
      overrun = true;
      return 0;
    }
    uint32_t value = 0;
    const uint32_t last = at + n - 1;
    for (uint32_t i = at >> 3; i <= last >> 3; ++i) value = value << 8 | bytes[i];
    value >>= 7 - (last & 7);
    at += n;
    return value & ((1u << n) - 1);
  }
};

// The bits of each subband's allocation in Layer II, by the allocation table the header selects:
// MPEG-1 at 56 to 80 kbit/s a channel (48 kHz up to 192) takes 27 subbands, 96 kbit/s a channel
// and more at 44.1 and 32 kHz 30 subbands, below 56 kbit/s 8 subbands (12 at 32 kHz); MPEG-2 and
// 2.5 take one table of 30.
struct AllocationTable {
  uint32_t subbands;
  std::array<uint8_t, 30> bits;
};
constexpr AllocationTable kTable27 = {27, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3,
                                           3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2}};
constexpr AllocationTable kTable30 = {30, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3,
                                           3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2}};
constexpr AllocationTable kTable8 = {8, {4, 4, 3, 3, 3, 3, 3, 3}};
constexpr AllocationTable kTable12 = {12, {4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}};
constexpr AllocationTable kTableLowRate = {30, {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2,
                                                2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}};

const AllocationTable& Layer2Table(const FrameHeader& h, uint32_t bitrate, uint32_t channels) {
  if (!IsMpeg1(h)) return kTableLowRate;
  const uint32_t perChannel = bitrate / channels;
  if (perChannel < 56) return h.sampleRateIndex == 2 ? kTable12 : kTable8;
  if (perChannel >= 96 && h.sampleRateIndex != 1) return kTable30;
  return kTable27;
}

// Layers I and II: the allocation of each subband and channel (one for both channels from the
// joint stereo bound on), then (Layer II) a scalefactor selection for each allocated one, then
// its scalefactors: one in Layer I; three, two or one in Layer II by the selection.
uint8_t SubbandLevel(const FrameHeader& h, uint32_t bitrate, BitReader bits) {
  const bool layer1 = h.layer == 3;
  const uint32_t channels = h.channelMode == 3 ? 1 : 2;
  const AllocationTable* table = layer1 ? nullptr : &Layer2Table(h, bitrate, channels);
  const uint32_t subbands = layer1 ? 32 : table->subbands;
  const uint32_t bound =
      h.channelMode == 1 ? std::min<uint32_t>(4 + 4 * h.modeExtension, subbands) : subbands;
  std::array<std::array<uint8_t, 32>, 2> allocation{};
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    const uint32_t width = layer1 ? 4 : table->bits[sb];
    for (uint32_t ch = 0; ch < channels; ++ch) {
      allocation[ch][sb] = static_cast<uint8_t>(sb < bound || ch == 0 ? bits.Read(width)
                                                                      : allocation[0][sb]);
      if (layer1 && allocation[ch][sb] == 15) return kLevelUnknown;  // a forbidden allocation
    }
  }
  std::array<std::array<uint8_t, 32>, 2> scales{};  // how many scalefactors each one has
  std::array<std::array<uint8_t, 32>, 2> selections{};
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      if (allocation[ch][sb] == 0) continue;
      constexpr std::array<uint8_t, 4> kScalesBySelection = {3, 2, 1, 2};
      selections[ch][sb] = static_cast<uint8_t>(layer1 ? 2 : bits.Read(2));
      scales[ch][sb] = kScalesBySelection[selections[ch][sb]];
    }
  }
  // Each scalefactor weighs by the parts of the frame (of three) that it scales; scale 2^(1 - i/3)
  // at index i, whose square kScaleEnergy holds.
  static const std::array<float, 64> kScaleEnergy = [] {
    std::array<float, 64> energies{};
    for (uint32_t i = 0; i < 63; ++i) energies[i] = std::exp2(2.0f * (1.0f - static_cast<float>(i) / 3.0f));
    return energies;
  }();
  constexpr float kThird = 1.0f / 3.0f;
  constexpr std::array<std::array<float, 3>, 4> kWeightsBySelection = {{
      {kThird, kThird, kThird}, {2 * kThird, kThird, 0}, {1, 0, 0}, {kThird, 2 * kThird, 0}}};
  float energy = 0;
  bool anyAllocated = false, forbidden = false;
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      for (uint32_t i = 0; i < scales[ch][sb]; ++i) {
        const uint32_t index = bits.Read(6);
        forbidden |= index == 63;  // not a scale
        energy += kScaleEnergy[index] * (layer1 ? 1.0f : kWeightsBySelection[selections[ch][sb]][i]);
        anyAllocated = true;
      }
    }
  }
  if (bits.overrun || forbidden) return kLevelUnknown;
  if (!anyAllocated) return kLevelSilence;
  // In half decibels from 0 dBFS at 255: the channels' mean energy, 6 dB below (the mapping above).
  const float decibels = 10.0f * std::log10(energy / static_cast<float>(channels)) - 6.0f;
  return ClampedLevel(kLevelLoudest + static_cast<int32_t>(std::lround(2.0f * decibels)));
}

}  // namespace

Layer3Form Layer3FormOf(const uint8_t* header) {
  FrameHeader h{};
  DecodeFrameHeader(h, header);
  if (!IsLayer3(h)) return Layer3Form{};
  Layer3Form form =
      kLayer3Forms[(IsMpeg1(h) ? 0 : 4) + (h.channelMode == 3 ? 2 : 0) + (h.protection == 0 ? 1 : 0)];
  // kBandEdges by version (MPEG-1, 2, 2.5) and rate index: 16, 11.025 and 12 kHz have the bands of
  // 22.05 kHz.
  constexpr uint8_t kBands[3][3] = {{0, 1, 2}, {3, 4, 3}, {3, 3, 5}};
  const uint32_t version = IsMpeg1(h) ? 0 : h.version == 2 ? 1 : 2;
  form.bands = kBands[version][std::min<uint32_t>(static_cast<uint32_t>(h.sampleRateIndex), 2)];
  return form;
}

uint8_t FrameLevel(const uint8_t* header, const uint8_t* body, uint32_t count) {
  const Layer3Form form = Layer3FormOf(header);
  if (form.blocks != 0) return count < form.bytes ? kLevelUnknown : Layer3Level(body, form);
  FrameHeader h{};
  DecodeFrameHeader(h, header);
  BitReader bits{body, 8 * std::min(count, kLevelBytes)};
  if (h.protection == 0) bits.at = 8 * kCheckWordLength;
  return SubbandLevel(h, LookUpFrameSize(header).bitrate, bits);
}

void SmoothLevels(uint8_t* levels, uint32_t count) {
  uint8_t before = kLevelUnknown;  // the level the frame before had before this pass
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const uint8_t self = levels[i];
    levels[i] = SmoothedLevel(before, self, levels[i + 1]);
    before = self;
  }
}
