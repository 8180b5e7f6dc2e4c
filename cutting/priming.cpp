#include "cutting/priming.h"

#include <algorithm>
#include <cstring>

#include "analysis/playing_time.h"
#include "cutting/crc16.h"
#include "cutting/piece_header.h"

namespace {

// Two granules of 576 samples make a decoder's state.
constexpr uint32_t kPrimingSamples = 2 * 576;
// The furthest back that audio data may begin: 9 bits of main_data_begin in MPEG-1.
constexpr uint32_t kLongestBorrow = 511;
// The frames before its first sample that a decoder decodes at most (mpg123's default).
constexpr uint32_t kMostLeadFrames = 4;

// The bytes that the carrier must hold: what the copied frames borrow from before the first of
// them. A frame borrows from the ones before it, back to the carrier once theirs run out.
uint32_t CarriedBytes(uint32_t copyFrom, uint32_t end,
                      FrameReach (*reach)(const void*, uint32_t), const void* context) {
  uint64_t held = 0;  // by the copied frames before frame k
  uint64_t carried = 0;
  for (uint32_t k = copyFrom; k < end && held < kLongestBorrow; ++k) {
    const FrameReach r = reach(context, k);
    if (r.borrowed > held) carried = std::max<uint64_t>(carried, r.borrowed - held);
    held += r.holds;
  }
  return static_cast<uint32_t>(carried);
}

std::string Frame(uint32_t index) { return "frame " + std::to_string(index); }

// Frames of samples each that go once around a decoder's cycle of 16 time slots of 32 samples.
uint32_t FramesAround(uint64_t samples) {
  const uint64_t slots = samples / 32;
  uint64_t common = 16;
  for (uint64_t a = slots; a != 0;) {
    const uint64_t rest = common % a;
    common = a;
    a = rest;
  }
  return static_cast<uint32_t>(16 / common);
}

// PlanPriming of a span within the source's output, as it is.
bool PlanSpan(const GaplessSource& source, uint64_t from, uint64_t to,
              FrameReach (*reach)(const void* context, uint32_t frame), const void* context,
              Priming& priming, std::string& error) {
  const uint64_t samples = source.samplesPerFrame;
  const uint64_t outputFrom = OutputFrom(source);
  const auto begin = static_cast<uint32_t>(source.first + from / samples);
  // At least one frame, so that a span that is empty names where it lies.
  const auto end = static_cast<uint32_t>(std::max<uint64_t>(
      begin + uint64_t{1}, std::min<uint64_t>(source.first + (to + samples - 1) / samples, source.end)));
  if (from < outputFrom || to <= outputFrom) {
    error = "frames " + std::to_string(begin) + " to " + std::to_string(end - 1) + " start before "
            "the source's first sample (its delay): a gapless piece starts at the first audio "
            "frame or at " + Frame(source.first + static_cast<uint32_t>(
                (outputFrom + samples - 1) / samples)) + " or later";
    return false;
  }
  if (to <= from) {
    error = "frames " + std::to_string(begin) + " to " + std::to_string(end - 1) +
            " play after the source's last sample (its padding)";
    return false;
  }
  const uint32_t primingFrames = std::max<uint32_t>(1, kPrimingSamples / source.samplesPerFrame);
  const uint32_t around = FramesAround(samples);
  // Frames that fit before the piece's first one: the delay holds 12 bits, and a decoder may
  // decode only the last few of the frames it drops (mpg123 four): one further ahead it passes
  // over, and its audio data never reach the reservoir.
  const auto room = std::min<uint32_t>(
      kMostLeadFrames,
      static_cast<uint32_t>((kMaxDelayOrPadding + kDecoderDelay - (from % samples)) / samples));
  const uint32_t ahead = begin - source.first;  // of the piece's first frame in the source
  priming = Priming{};
  if (ahead <= primingFrames) {
    // From the source's own first frame on, the state is the source's: both start from silence.
    // A decoder drops 529 samples at least, so a piece that must give the source's very first
    // samples starts with frames of silence, which leave that state as it was: once around the
    // cycle where the delay lets them. A stream of one frame behind its header is one that ffmpeg
    // does not open: one of silence goes before that too.
    priming.copyFrom = source.first;
    if (from < kDecoderDelay) priming.built = around <= room ? around : 1;
    if (end - source.first == 1 && priming.built == 0) priming.built = 1;
  } else {
    // The fewest priming frames whose count with the carrier's goes around the cycle as the
    // source's frames before the piece do.
    Priming fewest{};
    for (uint32_t extra = 0; extra < around && primingFrames + extra <= ahead; ++extra) {
      Priming tried{};
      tried.copyFrom = begin - primingFrames - extra;
      tried.carried = CarriedBytes(tried.copyFrom, end, reach, context);
      tried.built = tried.carried > 0 ? 1 : 0;
      const uint32_t lead = tried.built + primingFrames + extra;
      if (extra == 0) fewest = tried;
      if (lead > room) break;
      if (lead % around == ahead % around) {
        fewest = tried;
        break;
      }
    }
    priming.copyFrom = fewest.copyFrom;
    priming.carried = fewest.carried;
    priming.built = fewest.built;
  }
  // The piece's own raw output holds the source's from copyFrom on, behind the built frames'.
  const uint64_t built = priming.built * samples;
  const uint64_t skipped = (priming.copyFrom - source.first) * samples;
  const uint64_t delay = from + built - skipped - kDecoderDelay;
  const uint64_t endPadding = kDecoderDelay + ((end - source.first) * samples - to);
  if (delay > kMaxDelayOrPadding || endPadding > kMaxDelayOrPadding) {
    error = "the delay (" + std::to_string(delay) + ") or padding (" + std::to_string(endPadding) +
            ") passes the 4095 samples the header holds";
    return false;
  }
  priming.delay = static_cast<uint32_t>(delay);
  priming.padding = static_cast<uint32_t>(endPadding);
  priming.begin = begin;
  priming.end = end;
  priming.from = from;
  priming.to = to;
  return true;
}

}  // namespace

uint64_t OutputFrom(const GaplessSource& source) {
  return SkippedSamples(source.stated, source.delay);
}
uint64_t OutputTo(const GaplessSource& source) {
  const uint64_t all = uint64_t{source.end - source.first} * source.samplesPerFrame;
  return all - (source.stated ? std::max(source.padding, kDecoderDelay) - kDecoderDelay : 0);
}

void FrameSpan(const GaplessSource& source, uint32_t begin, uint32_t end, uint64_t& from,
               uint64_t& to) {
  from = begin == source.first ? OutputFrom(source) : uint64_t{begin - source.first} * source.samplesPerFrame;
  to = end == source.end ? OutputTo(source) : uint64_t{end - source.first} * source.samplesPerFrame;
}

bool PlanPriming(const GaplessSource& source, uint64_t from, uint64_t to,
                 FrameReach (*reach)(const void* context, uint32_t frame), const void* context,
                 Priming& priming, std::string& error) {
  const uint64_t last = OutputTo(source);
  to = std::min(to, last);
  if (PlanSpan(source, from, to, reach, context, priming, error)) return true;
  // The nearest frame boundaries need the least delay and padding; the source's own first and
  // last samples stay where they are.
  const uint64_t samples = source.samplesPerFrame;
  const auto nearest = [&](uint64_t at) { return (at + samples / 2) / samples * samples; };
  const uint64_t nearFrom = from == OutputFrom(source) ? from : nearest(from);
  const uint64_t nearTo = to == last ? to : nearest(to);
  if (from < OutputFrom(source) || (nearFrom == from && nearTo == to) || nearTo <= nearFrom) {
    return false;
  }
  std::string moved;
  if (!PlanSpan(source, nearFrom, nearTo, reach, context, priming, moved)) return false;
  priming.snapped = true;
  error.clear();
  return true;
}

uint32_t BuildCarrierFrame(const uint8_t like[4], const uint8_t* tail, uint32_t count, uint8_t* frame) {
  FrameHeader stream{};
  DecodeFrameHeader(stream, like);
  if (!ValidateFrameHeader(stream) || !IsLayer3(stream)) return 0;
  // The stream's own bit rate where it holds them, so that a piece of one bit rate keeps it.
  FrameHeader header{};
  if (!EncodeHeaderHolding(stream, stream.bitrateIndex, count, frame, header)) return 0;
  const auto length = static_cast<uint32_t>(header.frameLength);
  // Side information of silence: nothing to read.
  std::memset(frame + kHeaderLength, 0, length - kHeaderLength);
  if (count > 0) std::memcpy(frame + length - count, tail, count);
  PutCheckWord(frame, SideInfoLength(header));
  return length;
}
