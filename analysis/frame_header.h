#pragma once
// The four header bytes of an MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5, Layers I to III):
// their fields, whether the header is usable, and what follows from it.
//
//   byte 0   byte 1   byte 2   byte 3
//   AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//
//   A sync (all set)   E bit-rate index    I channel mode
//   B version          F sample-rate index J mode extension
//   C layer            G padding           K copyright
//   D protection       H private bit       L original
//                                          M emphasis

#include <cstdint>

struct FrameHeader {
  // Written by DecodeFrameHeader.
  uint32_t raw;             // the four bytes as read, first byte at the lowest address
  int32_t sync;             // 2047 in a usable header
  int32_t version;          // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
  int32_t layer;            // 3 Layer I, 2 Layer II, 1 Layer III, 0 reserved
  int32_t protection;       // 0: a 16-bit check word follows the header
  int32_t bitrateIndex;
  int32_t sampleRateIndex;
  int32_t padding;
  int32_t privateBit;
  int32_t channelMode;      // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t modeExtension;
  int32_t copyright;
  int32_t original;
  int32_t emphasis;
  // Written by ValidateFrameHeader; see there for what a rejection leaves.
  int32_t versionIndex;     // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int32_t layerIndex;       // 0 Layer I, 1 Layer II, 2 Layer III
  int32_t bitrate;          // kbit/s; -1 for the forbidden index
  int32_t sampleRate;       // Hz; -1 for the reserved index
  int32_t frameLength;      // bytes, the header included
};

// The longest frame there is: MPEG-2.5 Layer II, 160 kbit/s, 8000 Hz, padded.
constexpr uint32_t kMaxFrameLength = 2881;

// Splits four bytes in file order into the header fields; never fails and leaves the derived
// fields as they were.
void DecodeFrameHeader(FrameHeader& header, const uint8_t* bytes);

// True when the header is usable. Writes the derived fields as far as the checks get: a header
// rejected for its sync, version or layer writes none; one rejected for its bit rate has this
// header's versionIndex, layerIndex and bitrate (-1, or 0 for free format); one rejected for its
// sample rate also has sampleRate -1. frameLength is written only for an accepted header.
bool ValidateFrameHeader(FrameHeader& header);

// What ValidateFrameHeader gives four header bytes, as far as a walk from frame to frame needs it:
// the frame length in bytes (0 for an unusable header) and the bit rate in kbit/s.
struct FrameSize {
  uint16_t length;
  uint16_t bitrate;
};

// Looks FrameSize up in a table that DecodeFrameHeader and ValidateFrameHeader filled once, for
// every combination of the bits they look at (the sync, version, layer, bit-rate and sample-rate
// indexes and the padding bit): a walk takes it for every frame.
FrameSize LookUpFrameSize(const uint8_t* bytes);

// Audio samples per channel in a frame of an accepted header.
uint32_t SamplesPerFrame(const FrameHeader& header);

// Bytes of Layer III side information behind the header (and its check word) of an accepted
// header: 17 or 32 for MPEG-1 mono or not, 9 or 17 for MPEG-2 and 2.5; 0 for Layers I and II.
uint32_t SideInfoLength(const FrameHeader& header);
