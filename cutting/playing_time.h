#pragma once
// The exact playing time of frames of the table: each frame's samples over its sample rate,
// summed. The samples are counted per sample rate in integers and divided once, so a file of any
// length and of mixed rates comes out exact, where a sum of each frame's seconds drifts.

#include <array>
#include <cstdint>

#include "analysis/frame_header.h"
#include "analysis/stream_info.h"

// The header of each entry in turn, decoded again only where it differs from the entry before:
// most frames repeat it, and a long file has millions.
struct EntryDecoder {
  FrameHeader header{};  // its raw bytes 0 until the first entry: no usable header has them

  const FrameHeader& operator()(const FrameEntry& entry);
};

// The samples of the frames counted so far, by sample rate: one slot per MPEG version and
// sample-rate index.
struct PlayingTime {
  std::array<uint64_t, 9> samples{};
  std::array<uint32_t, 9> rates{};  // Hz of each slot, 0 while it counts nothing
};

void AddFrame(PlayingTime& time, const FrameHeader& header);
// Rounded to the nearest millisecond, a half up.
uint64_t Milliseconds(const PlayingTime& time);

// Of frames begin to end - 1.
uint64_t PlayingMilliseconds(const FrameEntry* table, uint32_t begin, uint32_t end);

// The playing time from a first frame of the table up to a later one, for frames asked in order
// (the pieces of a split): each frame is counted once, where counting from the first frame for
// every piece would take time growing with the square of their number.
class ElapsedTime {
 public:
  ElapsedTime(const FrameEntry* table, uint32_t first)
      : table_(table), first_(first), reached_(first) {}
  // Of the frames from the first one to frame - 1.
  const PlayingTime& Before(uint32_t frame);

 private:
  const FrameEntry* table_;
  uint32_t first_;
  uint32_t reached_;  // the first frame not counted yet
  EntryDecoder decoded_;
  PlayingTime time_;
};

// Times counted exactly: ticks of 1 / 14,112,000 s, the least common multiple of the nine sample
// rates, so that every frame lasts a whole number of them, and so do a millisecond and the
// 75th of a second of a CUE sheet. 2^32 frames of the longest kind stay below 2^63 ticks.
constexpr uint64_t kTicksPerSecond = 14112000;
uint64_t FrameTicks(const FrameHeader& header);
