#include "cutting/play_plan.h"

#include <algorithm>

#include "analysis/frame_header.h"
#include "analysis/playing_time.h"

namespace {

// Runs of the file for frames begin to end - 1, each whole, as a piece copies them (the gaps left
// out): frames that lie back to back make one run.
void AddFrameRuns(const FrameEntry* table, uint32_t begin, uint32_t end, PlayPlan& plan) {
  for (uint32_t k = begin; k < end; ++k) {
    const uint32_t length = LookUpFrameSize(table[k].rawHeader).length;
    if (k > begin && plan.runs.back().offset + plan.runs.back().length == table[k].offset) {
      plan.runs.back().length += length;
    } else {
      plan.runs.push_back({table[k].offset, length, false});
    }
  }
}

// The samples of a decoder's output to drop where the raw output's first skipped ones are to be:
// where the decoder leaves out more than that, what it gives is kept from its first sample.
uint64_t Dropped(uint64_t skipped, int32_t decoderLead) {
  const int64_t dropped = static_cast<int64_t>(skipped) + decoderLead;
  return dropped > 0 ? static_cast<uint64_t>(dropped) : 0;
}

// The part that plays samples from to to - 1 of the source's raw output.
bool AddPart(File& input, const FrameEntry* table, uint32_t frameCount, const PieceSource& source,
             const GaplessSource& whole, uint64_t from, uint64_t to, int32_t decoderLead,
             PlayPlan& plan, std::string& error) {
  PlayPart part{static_cast<uint32_t>(plan.runs.size()), 0, 0, to - from, from};
  if (source.isLayer3) {
    Priming priming{};
    if (!PlanPieceLead(input, table, frameCount, source, 0, 0, from, to, true, priming, error)) {
      return false;
    }
    PieceLead built{};
    if (!MakePieceLead(input, table, source, priming, priming.end, built, error)) return false;
    if (!built.built.empty()) {
      plan.runs.push_back({plan.built.size(), static_cast<uint32_t>(built.built.size()), true});
      plan.built.insert(plan.built.end(), built.built.begin(), built.built.end());
    }
    AddFrameRuns(table, priming.copyFrom, priming.end, plan);
    // What a decoder that honours the piece's header drops; a moved span plays as moved.
    part.drop = Dropped(priming.delay + kDecoderDelay, decoderLead);
    part.keep = priming.to - priming.from;
    part.from = priming.from;
  } else {
    // No reservoir and no header frame: the plain piece from the frame that holds the first sample.
    const uint32_t samples = whole.samplesPerFrame;
    const auto first = static_cast<uint32_t>(whole.first + from / samples);
    const auto last = static_cast<uint32_t>(
        std::min<uint64_t>(whole.first + (to + samples - 1) / samples, whole.end));
    AddFrameRuns(table, first, last, plan);
    part.drop = Dropped(from % samples, decoderLead);
  }
  part.runCount = static_cast<uint32_t>(plan.runs.size()) - part.firstRun;
  plan.parts.push_back(part);
  return true;
}

}  // namespace

bool PlanPlaying(File& input, const FrameEntry* table, uint32_t frameCount,
                 const PieceSource& source, uint32_t begin, uint32_t end, PlayChoice choice,
                 int32_t decoderLead, PlayPlan& plan, std::string& error) {
  plan = PlayPlan{};
  begin = std::max(begin, source.firstAudio);
  end = std::min(end, frameCount);
  if (begin >= end) {
    error = "the range holds no audio frame to play";
    return false;
  }
  const GaplessSource whole = WholeSource(table, frameCount, source);
  FrameHeader header{};
  DecodeFrameHeader(header, table[source.firstAudio].rawHeader);
  ValidateFrameHeader(header);
  plan.sampleRate = static_cast<uint32_t>(header.sampleRate);
  plan.channels = header.channelMode == 3 ? 1 : 2;
  plan.samplesPerFrame = whole.samplesPerFrame;

  uint64_t from = 0, to = 0;
  FrameSpan(whole, begin, end, from, to);
  const uint64_t first = OutputFrom(whole), last = OutputTo(whole);
  // A frame at the start whose samples the source's delay drops whole plays from the first that
  // the decoders give.
  from = std::max(from, first);
  to = std::max(to, from);
  const uint64_t edge = uint64_t{kEdgeSeconds} * plan.sampleRate;
  // The stretches to play, in order; empty ones are left out.
  uint64_t spans[2][2] = {{from, to}, {to, to}};
  if (choice == PlayChoice::AroundCut) {
    spans[0][0] = from - std::min(edge, from - first);
    spans[0][1] = from;
    spans[1][0] = to;
    spans[1][1] = std::min(last, to + edge);
  } else if (choice == PlayChoice::Ends && to - from > 2 * edge) {
    spans[0][1] = from + edge;
    spans[1][0] = to - edge;
    spans[1][1] = to;
  }
  for (const auto& span : spans) {
    if (span[1] > span[0] && !AddPart(input, table, frameCount, source, whole, span[0], span[1],
                                      decoderLead, plan, error)) {
      return false;
    }
  }
  if (plan.parts.empty()) {
    error = choice == PlayChoice::AroundCut
                ? "nothing lies around the range: it spans the whole file"
                : "the range holds no sample that the decoders give";
    return false;
  }
  error.clear();
  return true;
}
