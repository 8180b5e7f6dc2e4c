#include "cutting/playing_time.h"

#include <cstring>
#include <numeric>

const FrameHeader& EntryDecoder::operator()(const FrameEntry& entry) {
  if (std::memcmp(&header.raw, entry.rawHeader, 4) != 0) {
    DecodeFrameHeader(header, entry.rawHeader);
    ValidateFrameHeader(header);  // every entry of the table was accepted
  }
  return header;
}

void AddFrame(PlayingTime& time, const FrameHeader& header) {
  const size_t slot = SampleRateSlot(header);
  time.samples[slot] += SamplesPerFrame(header);
  time.rates[slot] = static_cast<uint32_t>(header.sampleRate);
}

uint64_t Milliseconds(const PlayingTime& time) {
  // The whole milliseconds of each rate, then the parts left over, over the least common
  // multiple of the rates (14,112,000 for all nine), which holds each of them exactly.
  uint64_t whole = 0;
  uint64_t common = 1;
  for (const uint32_t rate : time.rates) {
    if (rate != 0) common = std::lcm(common, uint64_t{rate});
  }
  uint64_t parts = 0;  // of 1 / common milliseconds; less than 9 * common
  for (size_t slot = 0; slot < time.samples.size(); ++slot) {
    const uint32_t rate = time.rates[slot];
    if (rate == 0) continue;
    // At most 2^32 frames of 1152 samples: far below 2^64.
    const uint64_t thousandths = time.samples[slot] * 1000;
    whole += thousandths / rate;
    parts += thousandths % rate * (common / rate);
  }
  return whole + (2 * parts + common) / (2 * common);
}

uint64_t PlayingMilliseconds(const FrameEntry* table, uint32_t begin, uint32_t end) {
  EntryDecoder decoded;
  PlayingTime time;
  for (uint32_t i = begin; i < end; ++i) AddFrame(time, decoded(table[i]));
  return Milliseconds(time);
}

const PlayingTime& ElapsedTime::Before(uint32_t frame) {
  if (frame < reached_) *this = ElapsedTime(table_, first_);  // asked out of order: count again  // asked out of order: count again
  for (; reached_ < frame; ++reached_) AddFrame(time_, decoded_(table_[reached_]));
  return time_;
}

uint64_t FrameTicks(const FrameHeader& header) {
  return SamplesPerFrame(header) * (kTicksPerSecond / static_cast<uint32_t>(header.sampleRate));
}
