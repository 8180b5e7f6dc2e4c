#pragma once
// What a gapless piece of a Layer III stream puts before its frames, so that a decoder which
// honours the LAME extension's delay and padding gives exactly the samples that the whole source
// gives over the piece's span, and pieces played one after the other give the source's.
//
//   [header frame] [carrier] [priming frames] [the piece's frames]
//
// A decoder's state at a granule is made by the two granules before it: the overlap that the
// granule before leaves, and the synthesis filter's memory of the granule before that. So the
// piece copies the source's frames of those two granules before its first frame (one frame of
// MPEG-1, two of MPEG-2 and 2.5), the priming frames; their audio data may begin in the frames
// before them (the bit reservoir), so a frame built here, the carrier, holds those bytes at the
// end of its own (silent) audio data. The delay drops the output of the carrier and the priming
// frames, and the decoder's own 529 samples; the padding makes a piece end where the next begins.
//
// A decoder may also keep where it stands in a cycle of its synthesis filter's buffer (one step a
// time slot of 32 samples, 16 steps around), and round its samples a little differently at another
// step: the piece puts as many frames before its own first one as the source has before it, counted
// around that cycle, where the delay's 12 bits let it (more priming frames, or more frames of
// silence at the source's start).
//
// Times below are the decoder's raw output, counted in samples from the first audio frame: the
// whole source decodes to its samples from delay + 529 (0 without an extension the decoders
// honour) up to frames x samples - (padding - 529).

#include <cstdint>
#include <string>

#include "analysis/frame_header.h"

// The whole source as the decoders give it.
struct GaplessSource {
  uint32_t first, end;      // its audio frames, as table entries
  uint32_t samplesPerFrame;
  bool stated;              // a LAME extension that the decoders honour gives delay and padding
  uint32_t delay, padding;
};

// Of one frame: the bytes its audio data begins before its own (main_data_begin), and the bytes of
// audio data it holds itself (behind its header, check word and side information).
struct FrameReach {
  uint32_t borrowed;
  uint32_t holds;
};

struct Priming {
  uint32_t copyFrom;    // the first frame copied from the source: the piece's, or the priming's
  uint32_t built;       // frames of silence built before the copied frames; the last one is the
                        // carrier where carried is not 0
  uint32_t carried;     // the bytes of the source's audio data at the end of the carrier's
  uint32_t delay, padding;
  uint32_t begin = 0, end = 0;  // the piece's own frames: those whose output holds its span
  uint64_t from = 0, to = 0;    // its span, as above; PlanPriming's, or at the frame boundaries
  bool snapped = false;  // the span needed more delay or padding than 12 bits hold: it was moved
};

// The first sample of the source's raw output that its decode gives, and one past its last.
uint64_t OutputFrom(const GaplessSource& source);
uint64_t OutputTo(const GaplessSource& source);

// The span of frames begin to end - 1: from the source's first sample where begin is its first
// audio frame, to its last where end is its end.
void FrameSpan(const GaplessSource& source, uint32_t begin, uint32_t end, uint64_t& from,
               uint64_t& to);

// Plans the priming of the piece of samples from to to - 1 (any sample, no frame boundary
// needed); a to past the source's last sample is its last. The piece holds the frames whose
// output holds the span, and its delay and padding trim the rest. Where they cannot hold that in
// 12 bits, the span moves to the frame boundaries nearest to it, and snapped tells so. reach
// tells each frame's reach. False with the reason when the span cannot be given: a piece that
// would start before the source's first sample, or a delay or padding past 12 bits even so.
bool PlanPriming(const GaplessSource& source, uint64_t from, uint64_t to,
                 FrameReach (*reach)(const void* context, uint32_t frame), const void* context,
                 Priming& priming, std::string& error);

// A frame of silence in the stream of `like` (version, sample rate, channel mode, protection with
// a right check word), whose audio data ends with the count bytes of tail, at like's bit rate
// where it holds them, else at the smallest that does: its length, or 0 when none does.
uint32_t BuildCarrierFrame(const uint8_t like[4], const uint8_t* tail, uint32_t count, uint8_t* frame);
