#pragma once
// What a piece adds around its frames, beyond the window's byte-exact cut: a fresh header frame
// that describes the piece (Layer III), the frames that prime a gapless piece's decoder, and the
// source's tags.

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

// From the loaded file, opened again for reading by the caller, who may plan the pieces' leads
// through it too, and the VBR header its load read. False when its tags cannot be read whole.
bool ReadPieceSource(File& file, const StreamInfo& info, const VbrHeader& vbr, PieceSource& source);

// The source as PlanPriming sees it: its audio frames to frameCount - 1, their samples each, and
// what its LAME extension states.
GaplessSource WholeSource(const FrameEntry* table, uint32_t frameCount, const PieceSource& source);

// How the piece of frames begin to end - 1 starts in the source: at its first frame, or, gapless,
// at the frames that prime the decoder, behind a carrier; the delay and padding that its header
// then states. A plain piece states the source's delay where it starts at the source's first
// audio frame, else 0, and the source's padding where it ends at the last; never less than the
// decoder's own delay (kDecoderDelay), so that the stated length is what decoders give. A gapless
// one states what makes it decode to the source's samples over its span (cutting/priming.h): from
// to to - 1 where to is not 0 (its frames are then those that hold them), else its frames' span.
// Every plan tells the piece's frames and its span. False with the reason when the span cannot be
// given gapless; only a gapless plan reads input.
bool PlanPieceLead(File& input, const FrameEntry* table, uint32_t frameCount,
                   const PieceSource& source, uint32_t begin, uint32_t end, uint64_t from,
                   uint64_t to, bool gapless, Priming& priming, std::string& error);

// What goes before the copied frames of a Layer III piece, as its plan says: its header frame
// and the frames of silence built before the copied ones, the carrier of the audio data the
// priming frames borrow last.
struct PieceLead {
  ByteString header;
  ByteString built;
  std::vector<FrameEntry> frames;  // those the header describes, at their places in the piece
  uint64_t audioBytes;             // the built frames' and the copied ones'
  uint16_t builtCrc;               // the CRC of the built frames, where the music CRC begins
};

// The lead of the piece planned to end at frame end - 1 (none of its frames the source's own
// header frame), its header frame not stated yet; the carrier's bytes come from the input. False
// with the reason when the carrier cannot be built or the input cannot be read (kNotReadAgain).
bool MakePieceLead(File& input, const FrameEntry* table, const PieceSource& source,
                   const Priming& priming, uint32_t end, PieceLead& lead, std::string& error);
// Writes lead.header: the frame that states the piece, whose audio bytes have the CRC musicCrc.
// Its length does not depend on the CRC, so a header written before the CRC is known can be
// written again over itself.
void StatePieceHeader(const PieceSource& source, const Priming& priming, uint16_t musicCrc,
                      PieceLead& lead);
// The CRC of the bytes that the copy of frames begin to end - 1 takes with the gaps left out
// (cutting/frame_copy.h), read from the input, after crc; false when they cannot be read. For an
// output that cannot be written over (a pipe).
bool CrcOfCopiedBytes(File& input, const FrameEntry* table, uint32_t begin, uint32_t end,
                      uint16_t& crc);

// The warning for a gapless piece whose span moved to the nearest frames (Priming::snapped).
constexpr const char* kSpanMoved = "its delay or padding cannot hold the span asked in 12 bits: it "
                                   "starts and ends at the nearest frame boundaries instead";

// What MakePieceLead says when the input could not be read; the front end adds why.
constexpr const char* kNotReadAgain = "cannot be read again for the header frame";

// Why a Layer I or II stream's pieces get no header frame (or cannot be gapless).
std::string NoHeaderForLayer(int32_t layer, bool gapless);
// ", behind a header frame of 208 bytes that states them", and what primes a gapless piece's
// first frame begin; "" for no header frame (headerLength 0).
std::string LeadText(uint32_t headerLength, const Priming& priming, uint32_t begin);
