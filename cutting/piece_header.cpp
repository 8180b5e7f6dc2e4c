#include "cutting/piece_header.h"

#include <cstring>

#include "analysis/playing_time.h"
#include "analysis/vbr_header.h"
#include "cutting/crc16.h"

namespace {

void PutBigEndian(uint8_t* at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<uint8_t>(value);
}

// Entry i: the position of the frame that plays at i percent of the piece, in 256ths of the
// piece's bytes, counted from the header frame's first byte. The frames' times are counted in
// exact ticks, so that a frame that starts right at a percentage is the one found there.
void PutTableOfContents(const PieceFacts& facts, uint32_t headerLength, uint8_t* toc) {
  EntryDecoder decoded;
  uint64_t total = 0;
  for (uint32_t i = 0; i < facts.count; ++i) total += FrameTicks(decoded(facts.audio[i]));
  const double bytes = static_cast<double>(headerLength + facts.audioBytes);
  uint64_t startsAt = 0;
  uint32_t frame = 0;
  uint64_t length = FrameTicks(decoded(facts.audio[0]));
  for (int percent = 0; percent < 100; ++percent) {
    // In hundredths of ticks: a piece of 2^32 frames stays far below 2^64 of them.
    while (frame + 1 < facts.count && (startsAt + length) * 100 <= total * percent) {
      startsAt += length;
      length = FrameTicks(decoded(facts.audio[++frame]));
    }
    const double position = headerLength + static_cast<double>(facts.audio[frame].offset -
                                                                facts.audio[0].offset);
    const double entry = 256.0 * position / bytes;
    toc[percent] = static_cast<uint8_t>(entry < 255 ? entry : 255);
  }
}

bool OneBitrate(const PieceFacts& facts) {
  for (uint32_t i = 1; i < facts.count; ++i) {
    if (((facts.audio[i].rawHeader[2] ^ facts.audio[0].rawHeader[2]) & kBitrateIndexMask) != 0) {
      return false;
    }
  }
  return true;
}

// The LAME extension: the source's, or one of this program's that decoders read; then the counts
// of the piece. Some readers honour the delay and padding only behind an encoder string that
// starts with "LAME" (GStreamer and mutagen pass over "Lavc..."), so a source's other string
// gives way to this program's. A CBR source's method no longer holds for a piece whose frames
// change bit rate (a gapless piece's carrier can): a reader told CBR takes the length from the
// bit rate, not from the frame count (mediainfo then states none), so the method becomes unknown.
void PutLameTag(const PieceFacts& facts, bool oneBitrate, uint64_t bytes, uint8_t* tag) {
  if (facts.lameTag != nullptr) {
    std::memcpy(tag, facts.lameTag, kLameLength);
  } else {
    std::memset(tag, 0, kLameLength);
  }
  if (facts.lameTag == nullptr || std::memcmp(tag, kHonouredEncoder, sizeof kHonouredEncoder - 1) != 0) {
    std::memcpy(tag, kPieceEncoder, kLameEncoderLength);
  }
  const uint8_t method = tag[kLameMethodAt] & kLameMethodMask;
  if (!oneBitrate && (method == kLameMethodCbr || method == kLameMethodCbrTwoPasses)) {
    tag[kLameMethodAt] = static_cast<uint8_t>((tag[kLameMethodAt] & ~kLameMethodMask) | kLameMethodUnknown);
  }
  PutBigEndian(tag + kLameDelayAt, static_cast<uint64_t>(facts.delay) << kLameDelayBits | facts.padding, 3);
  PutBigEndian(tag + kLameMusicLengthAt, bytes > UINT32_MAX ? 0 : bytes, 4);
  PutBigEndian(tag + kLameMusicCrcAt, facts.musicCrc, 2);
}

}  // namespace

uint32_t BuildPieceHeader(const PieceFacts& facts, uint8_t* frame) {
  if (facts.count == 0 || facts.delay > kMaxDelayOrPadding || facts.padding > kMaxDelayOrPadding) {
    return 0;
  }
  FrameHeader first{};
  DecodeFrameHeader(first, facts.audio[0].rawHeader);
  if (!ValidateFrameHeader(first) || !IsLayer3(first)) return 0;

  // Readers look for the tag right behind the side information's length from the header, also in
  // a protected frame, where the side information then ends 2 bytes into the tag: so the reference
  // encoder writes it, and so the check word covers those 2 bytes.
  const uint32_t xingAt = kHeaderLength + SideInfoLength(first);
  const uint32_t lameAt = xingAt + kXingFullLength;
  // A stream of one bit rate keeps it in its Info frame, as the reference encoder writes it:
  // readers take a constant bit rate from that frame's header. A VBR stream's takes the smallest.
  const bool oneBitrate = OneBitrate(facts);
  FrameHeader chosen{};
  if (!EncodeHeaderHolding(first, oneBitrate ? first.bitrateIndex : 0, kXingFullLength + kLameLength,
                           frame, chosen)) {
    return 0;
  }
  const auto length = static_cast<uint32_t>(chosen.frameLength);
  std::memset(frame + kHeaderLength, 0, length - kHeaderLength);  // side information and silence

  const uint64_t bytes = length + facts.audioBytes;
  uint8_t* xing = frame + xingAt;
  std::memcpy(xing, oneBitrate ? "Info" : "Xing", 4);
  PutBigEndian(xing + kXingFlagsAt, kXingAllFlags, 4);
  PutBigEndian(xing + kXingFramesAt, facts.count, 4);
  PutBigEndian(xing + kXingBytesAt, bytes > UINT32_MAX ? 0 : bytes, 4);
  PutTableOfContents(facts, length, xing + kXingTocAt);
  PutBigEndian(xing + kXingQualityAt, facts.quality, 4);
  PutLameTag(facts, oneBitrate, bytes, frame + lameAt);
  PutCheckWord(frame, SideInfoLength(first));  // before the tag's CRC, which covers it
  PutBigEndian(frame + lameAt + kLameTagCrcAt, UpdateCrc16(0, frame, lameAt + kLameTagCrcAt), 2);
  return length;
}
