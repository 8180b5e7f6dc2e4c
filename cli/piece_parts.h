#pragma once
// What trimmox-cli adds around a piece's frames, beyond the window's byte-exact cut: a fresh
// header frame that describes the piece (Layer III), and the source's tags.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"
#include "platform/file.h"

using ByteString = std::vector<uint8_t>;

// What the pieces take from the loaded file, read once.
struct PieceSource {
  VbrHeader vbr;             // the header in frame 0; kind None when there is none
  uint32_t firstAudio;       // the first audio frame: 1 behind a header frame, else 0
  uint32_t delay, padding;   // the encoder delay and padding its LAME extension states, or 0
  bool isLayer3;
  ByteString id3v2, id3v1;   // its tags as they stand in the file, empty when it has none
};

// False when the file cannot be read again.
bool ReadPieceSource(const std::string& path, const FrameTable* table, const StreamInfo& info,
                     PieceSource& source);

// The header frame of the piece of frames begin to end - 1 (none of them the source's own header
// frame): its bytes, with the CRC of the frames read from the input. The delay is the source's
// where the piece starts at its first audio frame, else 0; the padding the source's where it ends
// at the last; never less than the decoder's own delay (kDecoderDelay), so that the stated length
// is what decoders give. False when the input cannot be read.
bool MakePieceHeader(File& input, const FrameTable* table, uint32_t frameCount,
                     const PieceSource& source, uint32_t begin, uint32_t end, ByteString& frame);

// Bytes from the first of frames begin to end - 1 to the furthest end of any of them, as the copy
// takes them.
uint64_t CopiedBytes(const FrameTable* table, uint32_t begin, uint32_t end);
