#pragma once
// What trimmox-cli adds around a piece's frames, beyond the window's byte-exact cut: a fresh
// header frame that describes the piece (Layer III), and the source's tags.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"
#include "cutting/priming.h"
#include "platform/file.h"

using ByteString = std::vector<uint8_t>;

// What the pieces take from the loaded file, read once.
struct PieceSource {
  VbrHeader vbr;             // the header in frame 0, as its load read it; kind None for none
  uint32_t firstAudio;       // the first audio frame: 1 behind a header frame, else 0
  bool isLayer3;
  ByteString id3v2;          // its tags as they stand in the file, empty when it has none:
  ByteString endTags;        // in front of the stream; behind it, ID3v1 and APEv2 in their order
};

// From the loaded file, opened again for reading by the caller, who reads the pieces' leads
// through it too, and the VBR header its load read. False when its tags cannot be read whole.
bool ReadPieceSource(File& file, const StreamInfo& info, const VbrHeader& vbr, PieceSource& source);

// What goes before a piece's copied frames: its header frame (Layer III) and, for a gapless
// piece, the carrier of the audio data its priming frames borrow; the frames are copied from
// copyFrom on, the piece's own first frame or the priming frames before it.
struct PieceLead {
  ByteString bytes;
  uint32_t headerLength;
  uint32_t copyFrom;
  uint32_t built;    // frames of silence behind the header frame, the carrier among them
  uint32_t carried;  // bytes of audio data that the carrier holds for the frames after it
};

// How the piece of frames begin to end - 1 starts in the source: at its first frame, or, gapless,
// at the frames that prime the decoder, behind a carrier; the delay and padding that its header
// then states. False with the reason when the span cannot be given gapless.
bool PlanPieceLead(File& input, const FrameEntry* table, uint32_t frameCount,
                   const PieceSource& source, uint32_t begin, uint32_t end, bool gapless,
                   Priming& priming, std::string& error);

// The lead of the piece of frames begin to end - 1 (none of them the source's own header frame),
// with the CRC of the frames read from the input. A plain piece states the source's delay where
// it starts at the source's first audio frame, else 0, and the source's padding where it ends at
// the last; never less than the decoder's own delay (kDecoderDelay), so that the stated length is
// what decoders give. A gapless one states what makes it decode to the source's samples over its
// span (cutting/priming.h). False with the reason when the span cannot be given or the input
// cannot be read.
bool MakePieceLead(File& input, const FrameEntry* table, uint32_t frameCount,
                   const PieceSource& source, uint32_t begin, uint32_t end, bool gapless,
                   PieceLead& lead, std::string& error);

// Bytes from the first of frames begin to end - 1 to the furthest end of any of them, as the copy
// takes them.
uint64_t CopiedBytes(const FrameEntry* table, uint32_t begin, uint32_t end);

// What MakePieceLead says when the input could not be read; the caller adds why (WhyNotReadAgain).
constexpr const char* kNotReadAgain = "cannot be read again for the header frame";

// How many of the table's count frames a piece may take: all of them, or all but a last one that
// the file (as loaded) cuts short, which note then names ("" when none is left out).
uint32_t PieceFrameCount(const FrameEntry* table, uint32_t count, const FileStamp& loaded,
                         std::string& note);

// Why a Layer I or II stream's pieces get no header frame (or cannot be gapless).
std::string NoHeaderForLayer(int32_t layer, bool gapless);
// ", behind a header frame of 208 bytes that states them", and what primes a gapless piece's
// first frame begin; "" for no lead.
std::string LeadText(const PieceLead& lead, uint32_t begin);
