/*
 * Turns entries of the frame table into exact tick counts, and samples of the decoders' raw output
 * into places on the decoded timeline. Each header gives a sample count and a rate, and their
 * product in ticks is summed over a range without rounding. Functions that need one rate for the
 * whole stream take it from the first audio frame, so the table must hold that entry. The small
 * structs remember the entry before, which pays off when entries come in table order.
 */
#include "analysis/playing_time.h"

#include <cstring>

const FrameHeader& EntryDecoder::operator()(const FrameEntry& entry) {
  if (std::memcmp(&header.raw, entry.rawHeader, 4) != 0) {
    DecodeFrameHeader(header, entry.rawHeader);
    ValidateFrameHeader(header);  // every entry of the table was accepted
  }
  // The reference is to the decoder's own member, so the next call with a different header
  // overwrites it.
  return header;
}

uint64_t FrameTicks(const FrameHeader& header) {
  // The division leaves no remainder: an MPEG-1 Layer III frame at 44,100 Hz has 1152 samples of
  // 320 ticks, 368,640 in all.
  return SamplesPerFrame(header) * (kTicksPerSecond / static_cast<uint32_t>(header.sampleRate));
}

uint64_t EntryTicks::operator()(const FrameEntry& entry) {
  // Byte 1 holds the version and the layer, bits 3 and 2 of byte 2 the sample rate's index.
  const auto now = static_cast<uint16_t>(entry.rawHeader[1] << 8 | (entry.rawHeader[2] & 0x0C));
  // Bit rate and padding stay out of the key: bytes FB 90 and FB A0 both give 0xFB00, so the
  // second reuses ticks.
  if (now != key) {
    FrameHeader header{};
    DecodeFrameHeader(header, entry.rawHeader);
    ValidateFrameHeader(header);  // every entry of the table was accepted
    ticks = FrameTicks(header);
    key = now;
  }
  return ticks;
}

uint64_t PlayingTicks(const FrameEntry* table, uint32_t begin, uint32_t end) {
  EntryTicks ticksOf;
  uint64_t ticks = 0;
  for (uint32_t i = begin; i < end; ++i) ticks += ticksOf(table[i]);
  return ticks;
}

// A stated delay of 0 still skips 529 samples; one of 576 skips 1105.
uint32_t SkippedSamples(bool stated, uint32_t delay) { return stated ? delay + kDecoderDelay : 0; }

uint32_t SkippedSamples(const VbrHeader& header) {
  return SkippedSamples(header.lameOffset != 0, header.delay);
}

uint64_t SampleTicks(const FrameHeader& header) {
  return kTicksPerSecond / static_cast<uint32_t>(header.sampleRate);
}

uint64_t TimelineOrigin(const FrameEntry* table, const VbrHeader& header) {
  EntryDecoder decoded;
  return SkippedSamples(header) * SampleTicks(decoded(table[FirstAudioFrame(header)]));
}

uint64_t NearestSample(const FrameEntry* table, const VbrHeader& header, uint64_t ticks) {
  EntryDecoder decoded;
  const uint64_t sample = SampleTicks(decoded(table[FirstAudioFrame(header)]));
  // Comparing the remainder with half a sample, rounded up, avoids a sum that could wrap. At
  // 32,000 Hz a sample is 441 ticks: a remainder of 220 rounds down, 221 up.
  return ticks / sample + (ticks % sample >= sample - sample / 2 ? 1 : 0);
}

uint64_t TimelineSample(const VbrHeader& header, uint64_t raw) {
  const uint64_t skipped = SkippedSamples(header);
  return raw > skipped ? raw - skipped : 0;
}

uint64_t TimelineTicks(const FrameEntry* table, const VbrHeader& header, uint64_t raw) {
  EntryDecoder decoded;
  return TimelineSample(header, raw) * SampleTicks(decoded(table[FirstAudioFrame(header)]));
}

uint64_t Milliseconds(uint64_t ticks) {
  // The whole seconds and the rest apart: a thousand times a time of 64 bits would wrap.
  return ticks / kTicksPerSecond * 1000 +
         (ticks % kTicksPerSecond * 1000 + kTicksPerSecond / 2) / kTicksPerSecond;
}

uint64_t PlayingMilliseconds(const FrameEntry* table, uint32_t begin, uint32_t end) {
  return Milliseconds(PlayingTicks(table, begin, end));
}

uint32_t FirstAudioFrame(const VbrHeader& header) { return header.kind != VbrHeader::None ? 1 : 0; }

std::vector<uint32_t> FramesAtTimes(const FrameEntry* table, uint32_t first, uint32_t end,
                                    const std::vector<uint64_t>& times) {
  std::vector<uint32_t> frames;
  frames.reserve(times.size());
  EntryTicks ticksOf;
  uint32_t frame = first;
  uint64_t startsAt = 0;  // of frame
  // frame and startsAt carry over from one time to the next and never move back.
  for (const uint64_t time : times) {
    while (frame < end) {
      const uint64_t length = ticksOf(table[frame]);
      if (startsAt + length > time) {
        // time lies in this frame: its start, or the next one's when that is nearer.
        if (time - startsAt >= startsAt + length - time) {
          startsAt += length;
          ++frame;
        }
        break;
      }
      startsAt += length;
      ++frame;
    }
    frames.push_back(frame);
  }
  return frames;
}

uint64_t ElapsedTime::Before(uint32_t frame) {
  // The fresh object has reached_ at first_ and no ticks, so a frame before first_ skips the loop
  // and gives 0.
  if (frame < reached_) *this = ElapsedTime(table_, first_);  // asked out of order: count again
  for (; reached_ < frame; ++reached_) ticks_ += ticksOf_(table_[reached_]);
  return ticks_;
}
