#pragma once
// Where the fields lie in what stands around and in front of the audio: the VBR header of a
// stream's first frame with its LAME extension, and the tags before and after the frames. The
// readers in analysis/ and the writers in cutting/ both take their offsets from here.

#include <cstdint>

// Xing / Info, right behind a Layer III frame's side information, big-endian: the four letters,
// the flags, then the fields that the flags name, in the flags' order.
//
//   0 "Xing"/"Info"   4 flags   8 frames (4)   bytes (4)   TOC (100)   quality (4)
constexpr uint32_t kXingIdLength = 4;
constexpr uint32_t kXingFlagsAt = 4;
constexpr uint32_t kXingFieldsAt = 8;
constexpr uint32_t kXingFramesFlag = 0x1;
constexpr uint32_t kXingBytesFlag = 0x2;
constexpr uint32_t kXingTocFlag = 0x4;
constexpr uint32_t kXingQualityFlag = 0x8;
constexpr uint32_t kXingAllFlags = kXingFramesFlag | kXingBytesFlag | kXingTocFlag | kXingQualityFlag;
constexpr uint32_t kXingFieldLength = 4;  // frames, bytes and quality
constexpr uint32_t kXingTocLength = 100;
// Where the fields stand in a tag whose flags name all four, as the program writes it.
constexpr uint32_t kXingFramesAt = kXingFieldsAt;
constexpr uint32_t kXingBytesAt = kXingFramesAt + kXingFieldLength;
constexpr uint32_t kXingTocAt = kXingBytesAt + kXingFieldLength;
constexpr uint32_t kXingQualityAt = kXingTocAt + kXingTocLength;
constexpr uint32_t kXingFullLength = kXingQualityAt + kXingFieldLength;
static_assert(kXingFullLength == 120);

// The LAME extension, right behind the Xing fields, big-endian:
//
//    0 encoder (9)   9 revision, method   10 low-pass   11 replay gain (8)   19 flags, ATH
//   20 bit rate      21 delay (12 bits), padding (12 bits)   24 misc   25 gain   26 preset (2)
//   28 music length (4)   32 music CRC (2)   34 tag CRC (2)
//
// The music length counts the header frame and the audio frames; the music CRC is the CRC-16 of
// the audio frames' bytes, the tag CRC that of every byte of the header frame before it.
constexpr uint32_t kLameLength = 36;
constexpr uint32_t kLameEncoderLength = 9;
// The revision in the high four bits, the method in the low: 0 unknown, 1 CBR, 2 ABR, 3-6 VBR,
// 8 CBR in two passes.
constexpr uint32_t kLameMethodAt = 9;
constexpr uint8_t kLameMethodMask = 0x0F;
constexpr uint8_t kLameMethodUnknown = 0;
constexpr uint8_t kLameMethodCbr = 1;
constexpr uint8_t kLameMethodCbrTwoPasses = 8;
constexpr uint32_t kLameDelayAt = 21;  // delay and padding share these three bytes
constexpr uint32_t kLameDelayBits = 12;
constexpr uint32_t kLameMusicLengthAt = 28;
constexpr uint32_t kLameMusicCrcAt = 32;
constexpr uint32_t kLameTagCrcAt = 34;
static_assert(kLameTagCrcAt + 2 == kLameLength);
// The encoder delay and padding fields hold 12 bits each.
constexpr uint32_t kMaxDelayOrPadding = (1u << kLameDelayBits) - 1;

// VBRI, at a fixed place behind the frame header, big-endian: "VBRI", version (2), delay (2),
// quality (2), bytes (4), frames (4), ...
constexpr uint32_t kVbriBehindHeader = 32;
constexpr uint32_t kVbriBytesAt = 10;
constexpr uint32_t kVbriFramesAt = 14;

// ID3v2 at the start: "ID3", version (2), flags (1), size (4 bytes of 7 bits: the body's bytes,
// header and footer left out), the body, then a 10-byte footer where the flags say so.
constexpr uint32_t kId3v2HeaderLength = 10;
constexpr uint32_t kId3v2FlagsAt = 5;
constexpr uint32_t kId3v2SizeAt = 6;
constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr uint32_t kId3v2FooterLength = 10;

// ID3v1 at the end: "TAG" and 125 bytes of fields, 128 in all.
constexpr uint32_t kId3v1Length = 128;

// APEv2, before or after the ID3v1 tag: a footer (and, where its flags say so, a header of the
// same layout in front), little-endian: "APETAGEX", version (4), size (4: the items and the
// footer, the header left out), items (4), flags (4), reserved (8).
constexpr uint32_t kApeFooterLength = 32;
constexpr uint32_t kApeIdLength = 8;
constexpr uint32_t kApeSizeAt = 12;
constexpr uint32_t kApeFlagsAt = 20;
constexpr uint32_t kApeHasHeaderFlag = 0x80000000;
