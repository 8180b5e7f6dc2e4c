#pragma once
// The four header bytes of an MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5, Layers I to III):
// their fields, whether the header is usable, what follows from it, and when two headers belong
// to the same stream. The only file that knows where the bits lie; the others ask it.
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

// The fields' masks within their byte, as the picture draws them.
constexpr uint8_t kSyncMask = 0xE0;            // byte 1: A (byte 0 is all sync)
constexpr uint8_t kVersionMask = 0x18;         // byte 1: B
constexpr uint8_t kLayerMask = 0x06;           // byte 1: C
constexpr uint8_t kProtectionMask = 0x01;      // byte 1: D
constexpr uint8_t kBitrateIndexMask = 0xF0;    // byte 2: E
constexpr uint8_t kSampleRateIndexMask = 0x0C; // byte 2: F
constexpr uint8_t kPaddingMask = 0x02;         // byte 2: G
constexpr uint8_t kPrivateBitMask = 0x01;      // byte 2: H
constexpr uint8_t kChannelModeMask = 0xC0;     // byte 3: I
constexpr uint8_t kModeExtensionMask = 0x30;   // byte 3: J
constexpr uint8_t kCopyrightMask = 0x08;       // byte 3: K
constexpr uint8_t kOriginalMask = 0x04;        // byte 3: L
constexpr uint8_t kEmphasisMask = 0x03;        // byte 3: M

// The header's own bytes, and the check word that follows it when the protection bit is 0.
constexpr uint32_t kHeaderLength = 4;
constexpr uint32_t kCheckWordLength = 2;

// The first eleven bits set: where a frame may begin.
inline bool HasFrameSync(const uint8_t* bytes) {
  return bytes[0] == 0xFF && (bytes[1] & kSyncMask) == kSyncMask;
}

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
  int32_t bitrate;          // kbit/s; -1 for the forbidden index
  int32_t sampleRate;       // Hz; -1 for the reserved index
  int32_t frameLength;      // bytes, the header included
};

// The version and the layer, asked of the header's own fields: the only coding of them that the
// program keeps. For a header whose fields are not reserved.
inline bool IsMpeg1(const FrameHeader& header) { return header.version == 3; }
inline bool IsLayer3(const FrameHeader& header) { return header.layer == 1; }
// As the stream information and the texts give them: 1, 2 or 3; 1.0, 2.0 or 2.5.
inline int32_t LayerNumber(const FrameHeader& header) { return 4 - header.layer; }
float MpegVersionNumber(const FrameHeader& header);
// Which of the nine sample rates an accepted header has: 0 to 8, MPEG-1's three, MPEG-2's, then
// MPEG-2.5's, each in the order of the sample-rate index.
uint32_t SampleRateSlot(const FrameHeader& header);

// The longest frame there is: MPEG-2.5 Layer II, 160 kbit/s, 8000 Hz, padded.
constexpr uint32_t kMaxFrameLength = 2881;

// Splits four bytes in file order into the header fields; never fails and leaves the derived
// fields as they were.
void DecodeFrameHeader(FrameHeader& header, const uint8_t* bytes);
// The four bytes in file order of the fields that DecodeFrameHeader writes (raw and sync aside:
// the sync is written whole).
void EncodeFrameHeader(const FrameHeader& header, uint8_t* bytes);
// The header of a frame that the program writes into the stream of `like`: its version, layer,
// sample rate, channel mode, protection, copyright, original and emphasis, at the given bit-rate
// index, with no padding, no private bit and mode extension 0. A protected frame keeps its check
// word, so that readers that hold the stream's frames to its first header's flags accept it; its
// writer puts the check word in (cutting/crc16.h).
void EncodeHeaderLike(const FrameHeader& like, int32_t bitrateIndex, uint8_t* bytes);
// Such a header, written to bytes and accepted into header, whose frame holds audioBytes bytes of
// audio data: at preferredIndex where that frame holds them, else at the smallest bit rate whose
// frame does (0 prefers none). False when none does.
bool EncodeHeaderHolding(const FrameHeader& like, int32_t preferredIndex, uint32_t audioBytes,
                         uint8_t* bytes, FrameHeader& header);

// True when the header is usable. Writes the derived fields as far as the checks get: a header
// rejected for its sync, version or layer writes none; one rejected for its bit rate has this
// header's bitrate (-1, or 0 for free format); one rejected for its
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

// Where Layer III side information begins in the frame of an accepted header: behind the header
// and its check word.
uint32_t SideInfoOffset(const FrameHeader& header);
// Bytes of Layer III side information of an accepted header: 17 or 32 for MPEG-1 mono or not,
// 9 or 17 for MPEG-2 and 2.5; 0 for Layers I and II.
uint32_t SideInfoLength(const FrameHeader& header);
// The bytes of audio data that a frame of an accepted header holds behind its side information.
uint32_t AudioDataBytes(const FrameHeader& header);

// When two headers belong to one stream. A search looks for a header whose four bytes have at
// least the bits of its pattern set.
struct HeaderPattern {
  uint8_t bits[4];
};
// Any frame sync (HasFrameSync): the first search, before any frame was accepted.
constexpr HeaderPattern kSyncPattern = {{0xFF, kSyncMask, 0, 0}};
// The search after the walk lost its frames: the bits that the last accepted header has set in
// its sync, version, layer and protection bit, its sample-rate index and its private bit. The
// bit-rate index and the padding bit change from frame to frame, and so do the channel mode and
// its extension in joint stereo: demanding their bits would pass over every later frame that
// lacks one.
HeaderPattern ResyncPattern(const uint8_t* lastHeader);
bool MatchesPattern(const uint8_t* bytes, const HeaderPattern& pattern);
// A header found by searching may be a chance pattern in junk or in a frame's body: the usable
// header right behind its frame confirms it when it has the same version, layer and sample-rate
// index.
bool ConfirmsHeader(const uint8_t* following, const uint8_t* searched);
