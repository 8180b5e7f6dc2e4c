#pragma once
// Playing times counted exactly, in ticks of 1 / 14,112,000 s: the least common multiple of the
// nine sample rates, so that every frame lasts a whole number of them, and so do a millisecond
// and the 75th of a second of a CUE sheet. A sum of ticks never drifts, where a sum of each
// frame's seconds does, and 2^32 frames of the longest kind stay below 2^63 ticks.
//
// A stream's times count from the start of its first audio frame: a header frame before it (Xing,
// Info, VBRI) plays nothing, and players leave it out.

#include <cstdint>
#include <vector>

#include "analysis/frame_header.h"
#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"

constexpr uint64_t kTicksPerSecond = 14112000;

// A Layer III decoder's output lags its input by this many samples. Decoders drop delay + 529
// samples at the start and padding - 529 at the end, so that they give frames x samples - delay
// - padding; a padding below 529 still drops nothing at the end, and the stated length would be
// more than they give. It is the least padding of a piece that ends before its source does.
constexpr uint32_t kDecoderDelay = 529;

// Times on the timeline a player shows (the decoded timeline) count from the first sample that a
// decoder gives: it drops the encoder delay that a LAME extension states and its own 529 samples
// first, and nothing where no extension states a delay (ffmpeg and mpg123 alike). The samples of
// the first audio frames that it drops, so: of a stream whose extension states the delay (stated),
// or of the loaded file's header.
uint32_t SkippedSamples(bool stated, uint32_t delay);
uint32_t SkippedSamples(const VbrHeader& header);
// Ticks of one sample of the stream whose first audio frame has this header.
uint64_t SampleTicks(const FrameHeader& header);
// Where the decoded timeline starts, in ticks after the start of the first audio frame of a table
// of at least one (FirstAudioFrame of header): its skipped samples at that frame's rate.
uint64_t TimelineOrigin(const FrameEntry* table, const VbrHeader& header);
// The sample of the decoders' raw output (counted from the first audio frame's first) nearest to
// a time in ticks after the first audio frame's start: round(time x rate).
uint64_t NearestSample(const FrameEntry* table, const VbrHeader& header, uint64_t ticks);
// A sample of that raw output on the decoded timeline: 0 for one that the decoders drop.
uint64_t TimelineSample(const VbrHeader& header, uint64_t raw);
// The same sample as a time on the decoded timeline, in ticks.
uint64_t TimelineTicks(const FrameEntry* table, const VbrHeader& header, uint64_t raw);

// The header of each entry in turn, decoded again only where it differs from the entry before:
// most frames repeat it, and a long file has millions.
struct EntryDecoder {
  FrameHeader header{};  // its raw bytes 0 until the first entry: no usable header has them

  const FrameHeader& operator()(const FrameEntry& entry);
};

uint64_t FrameTicks(const FrameHeader& header);

// The ticks of each entry's frame in turn, worked out again only where the version, the layer or
// the sample rate differs from the entry before: a variable bit rate changes most frames' headers,
// never their length in time, and a long file has millions of them.
struct EntryTicks {
  uint16_t key = 0;  // of the entry before; no accepted header has a key of 0
  uint64_t ticks = 0;

  uint64_t operator()(const FrameEntry& entry);
};

// Of frames begin to end - 1 of the table.
uint64_t PlayingTicks(const FrameEntry* table, uint32_t begin, uint32_t end);
// Rounded to the nearest millisecond, a half up.
uint64_t Milliseconds(uint64_t ticks);
uint64_t PlayingMilliseconds(const FrameEntry* table, uint32_t begin, uint32_t end);

// 1 behind the header frame that the load found in frame 0, else 0.
uint32_t FirstAudioFrame(const VbrHeader& header);

// Where times on the timeline that starts with frame first fall, frames first to end - 1: each
// names the frame whose start is nearest to it, the later one on a tie; a time nearer the end of
// the last frame than to its start names end, and so does any later one. The times must rise.
// One pass over the frames for all of them.
std::vector<uint32_t> FramesAtTimes(const FrameEntry* table, uint32_t first, uint32_t end,
                                    const std::vector<uint64_t>& times);

// The playing time from a first frame of the table up to a later one, for frames asked in order
// (the pieces of a split): each frame is counted once, where counting from the first frame for
// every piece would take time growing with the square of their number.
class ElapsedTime {
 public:
  ElapsedTime(const FrameEntry* table, uint32_t first)
      : table_(table), first_(first), reached_(first) {}
  // Of the frames from the first one to frame - 1; 0 for a frame at or before the first one.
  uint64_t Before(uint32_t frame);

 private:
  const FrameEntry* table_;
  uint32_t first_;
  uint32_t reached_;  // the first frame not counted yet
  EntryTicks ticksOf_;
  uint64_t ticks_ = 0;
};
