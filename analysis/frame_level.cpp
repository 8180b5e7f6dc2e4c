#include "analysis/frame_level.h"

#include <algorithm>
#include <array>

#include "analysis/frame_header.h"

// How the bits a frame begins with become a level.
//
// Layer III: a granule's global gain sets the coarsest quantizer step of its channel,
// 2^(gain/4), 1.5 dB a step; the bands whose noise may be largest, the loudest ones, get it, and
// the others finer steps through their scalefactors. Encoders fit the step to the masking
// threshold, which follows the loudness of broadband sound at a nearly fixed distance. Measured
// on pink noise of -28 to -58 dBFS RMS encoded with lame, the loudest gain of a frame gave the RMS
// within 1.5 dB as 1.5 * gain - 280 dB at a constant 128 kbit/s (MPEG-1), 64 kbit/s (MPEG-2) and
// 32 kbit/s (MPEG-2.5), and as 1.5 * gain - 294 dB at -V 2 (whose steps are coarser for the same
// noise). The mapping takes a point between them, 1.5 * gain - 284 dB, which reads constant rates
// some 4 dB low and that variable rate some 10 dB high, and keeps a pause of -62 dB below -50 dB in
// both. Without the scalefactors, which lie in the audio data, no side information tells the two
// apart. A steady pure tone is another matter: its band gets a fine step and the gain follows the
// noise floor around it, so a tone's level says little of its loudness. A granule whose channel
// has no audio bits (part2_3_length 0) decodes to zeros: silence.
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
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      if (allocation[ch][sb] == 0) continue;
      constexpr std::array<uint8_t, 4> kScalesBySelection = {3, 2, 1, 2};
      scales[ch][sb] = layer1 ? 1 : kScalesBySelection[bits.Read(2)];
    }
  }
  uint32_t smallest = 64;
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      for (uint32_t i = 0; i < scales[ch][sb]; ++i) smallest = std::min(smallest, bits.Read(6));
    }
  }
  if (bits.overrun || smallest == 63) return kLevelUnknown;  // index 63 is not a scale
  if (smallest == 64) return kLevelSilence;
  // In half decibels from 0 dBFS at 255: 2 - 4 * index (the mapping above).
  return ClampedLevel(257 - 4 * static_cast<int32_t>(smallest));
}

}  // namespace

Layer3Form Layer3FormOf(const uint8_t* header) {
  FrameHeader h{};
  DecodeFrameHeader(h, header);
  if (!IsLayer3(h)) return Layer3Form{};
  const bool mpeg1 = IsMpeg1(h);
  const uint32_t channels = h.channelMode == 3 ? 1 : 2;
  const uint32_t check = h.protection == 0 ? kCheckWordLength : 0;
  // main_data_begin, the private bits and (MPEG-1) each channel's scalefactor selection first.
  const uint32_t opening = mpeg1 ? 9 + (channels == 1 ? 5 : 3) + 4 * channels : 8 + channels;
  const uint32_t sideInfo = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
  return Layer3Form{static_cast<uint8_t>((mpeg1 ? 2 : 1) * channels),
                    static_cast<uint8_t>(mpeg1 ? 59 : 63), static_cast<uint8_t>(8 * check + opening),
                    static_cast<uint8_t>(check + sideInfo)};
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
