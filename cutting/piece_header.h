#pragma once
// The header frame of a piece cut from a Layer III stream: a frame that decodes as silence and
// tells players what follows it, as encoders write one at the start of a stream.
//
//   header   side information (zeros)   "Info" or "Xing", all four fields   LAME extension
//
// as analysis/tag_layout.h draws them. frames counts the audio frames, the header frame not; bytes
// and the music length count the header frame and the audio frames; TOC entry i is the byte
// position, in 256ths of bytes, of the frame that plays at i percent of the piece.

#include <cstdint>

#include "analysis/frame_header.h"
#include "analysis/playing_time.h"
#include "analysis/stream_info.h"
#include "analysis/tag_layout.h"


// What the header frame states of the piece.
struct PieceFacts {
  const FrameEntry* audio;   // the piece's audio frames, as the table holds them
  uint32_t count;            // at least one
  uint64_t audioBytes;       // from the first audio frame's first byte to the last one's last
  uint16_t musicCrc;         // UpdateCrc16 over those bytes
  uint32_t delay;            // samples the decoder drops at the start, at the end
  uint32_t padding;
  const uint8_t* lameTag;    // the source's LAME extension (kLameLength bytes), kept but for the counts,
                             // or null for the one this program writes
  uint8_t quality;           // the quality field
};

// The header frame, at most kMaxFrameLength bytes, written to frame; its length, or 0 when the
// piece is not Layer III (Layers I and II take their length from the frame headers), when its
// first header is unusable, or when delay or padding pass 12 bits. The frame has the version,
// sample rate, channel mode and flags of the piece's first audio frame, its protection with a
// right check word among them. "Info" when every audio frame has one bit rate, at that bit rate
// where its frame holds the tag; "Xing", and a stream of one bit rate whose frame is too small,
// at the smallest bit rate whose frame holds it.
uint32_t BuildPieceHeader(const PieceFacts& facts, uint8_t* frame);

// The encoder string that stands in a LAME extension this program writes, and in place of a
// source's that does not start with kHonouredEncoder: the reference encoder's, which every
// reader knows.
inline constexpr char kPieceEncoder[] = "LAME3.100";
inline constexpr char kHonouredEncoder[] = "LAME";
static_assert(sizeof kPieceEncoder - 1 == kLameEncoderLength);
