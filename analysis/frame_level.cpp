#include "analysis/frame_level.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/frame_header.h"

// How the bits a frame begins with become a level.
//
// Layer III: a granule's global gain sets the coarsest quantizer step of its channel, 2^(gain/4),
// 1.5 dB a step, and a line quantized to |q| decodes to |q|^(4/3) steps (the scalefactors only
// make steps finer). Each big-value region's Huffman table bounds its |q| (kTableShare in
// frame_level.h), and encoders take the smallest table that holds the region's largest value,
// so the gain and the largest table of a block give the amplitude of its loudest line. The level
// of a block is 1.5 * gain + 9.2 * log2|q| - 333.5 dB in MPEG-1 and - 329.5 dB in MPEG-2 and 2.5
// (the two fitted apart); the frame's is its loudest block's.
//
// Found by measurement: tones of 100 Hz to 10 kHz, white and pink noise and music-like sound
// (chords with harmonics, noise, fades) of -6 to -62 dBFS, encoded with lame (128 and 320 kbit/s,
// -V 2, -V 5, 22.05 and 24 kHz, 8 and 11.025 kHz) and ffmpeg (192 kbit/s, -q:a 4), against the
// RMS that ffmpeg decodes. The constants and the slope of the table share (9.2 dB where |q|^(4/3)
// alone gives 8) are the least-squares fit over all of them; a term for the count of big values,
// the bits per line, the scalefactor scale or the scalefactors' widths brought the error down by
// less than a decibel, and none tells tones from noise. What remains is the encoders' own (the
// calibration test holds each bound): a file's median level less its decoded RMS is within 3 dB
// for pink noise at 128 kbit/s, 192 kbit/s, 22.05 and 24 kHz, white noise at 320 kbit/s and
// tones at 11.025 kHz; elsewhere pink noise reads -6 to +8 dB, white noise -12 (11.025 kHz) to
// +15 dB (-V 5, -q:a 4), tones -5 to +11 dB (-V 2), and a -43 dB passage of music stays more than
// 5 dB above a -62 dB noise floor at every setting. A block's level follows its sound's loudness
// decibel for decibel, so half-second steps of music correlate with the decoded RMS at r = 0.90
// to 0.99, and at 0.8 to 0.89 under the variable rates whose quantizers jump most. The gain
// alone, without the tables, read the same noise -9 to +32 dB off and a pure tone 30 to 60 dB
// low: a tone's band gets a fine step and a large value, and the gain follows the noise floor
// around it. Noise that is the same in both channels reads 12 to 19 dB below noise that is not,
// at the same RMS: the encoders code it as one channel, with finer steps and larger scalefactors,
// which lie in the audio data.
//
// Now and then an encoder gives a single granule a large table and large scalefactors (at the
// start of a note, say), which the side information cannot tell from a loud granule: the scan
// takes each frame between two frames with levels to the median of the three (SmoothLevels),
// which took the correlation of music at -V 2 from 0.76 to 0.83 and at 8 kHz from 0.87 to 0.96.
// A granule whose channel has no audio bits (part2_3_length 0) decodes to zeros: silence.
//
// Layers I and II: a scalefactor index i scales a subband's samples by 2^(1 - i/3), 6 dB - 2 dB
// a step, and is chosen as the smallest scale above the subband's peak; the loudest subband over
// the channels gives the frame's peak. For a sine, whose RMS is 3 dB below its peak, and the
// scale's own rounding up, the level is 1 dB - 2 dB * i: on sines from -6 to -60 dBFS made into
// Layer II at 64 and 192 kbit/s it came within 0.2 dB of the decoded RMS. A frame with no subband
// allocated decodes to zeros: silence.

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
    const uint8_t self = levels[i], after = levels[i + 1];
    if (before > kLevelSilence && self > kLevelSilence && after > kLevelSilence) {
      levels[i] = std::max(std::min(before, self), std::min(std::max(before, self), after));
    }
    before = self;
  }
}
