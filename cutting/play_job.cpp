#include "cutting/play_job.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/frame_header.h"
#include "analysis/playing_time.h"
#include "cutting/job_files.h"
#include "jobs/result_texts.h"
#include "platform/audio.h"

namespace {

// Bytes fed to the decoder at a time: a few milliseconds of decoding, so that a stop is answered
// between two of them (and every few milliseconds while the output is full) long before 100 ms.
constexpr uint32_t kFeedSize = 8192;

struct Play {
  PlayJobBlock& block;
  NamedLock lock{};
  File input{};
  PlayPlan plan{};
  AudioOutput* output = nullptr;
  AudioDecoder* decoder = nullptr;
  std::string failure{};  // the text the job ends with, where it is not one of result_texts.h
  std::vector<int16_t> samples{};
  uint64_t queuedBefore = 0;  // samples of the parts before the one playing
};

bool NoStop(const void* play) { return NoStopRequested(&static_cast<const Play*>(play)->block.job); }

const char* Failed(Play& play, const std::string& why) {
  play.failure = why;
  return play.failure.c_str();
}

// A wait for the output ended because a stop came: it is taken.
const char* Stopped(Play& play) {
  PollStop(play.block.job, play.lock);
  return kCanceled;
}

// Where the sound stands in the part that begins at sample from of the source.
void ShowHeard(Play& play, uint64_t from) {
  const uint64_t heard = HeardSamples(play.output);
  if (heard > play.queuedBefore) play.block.heard.store(from + (heard - play.queuedBefore - 1));
}

AudioStreamFormat FormatOf(const Play& play) {
  FrameHeader header{};
  const FrameEntry* table = *play.block.frameTableRef;
  DecodeFrameHeader(header, table[FirstAudioFrame(play.block.vbr)].rawHeader);
  ValidateFrameHeader(header);
  return {play.block.layer, play.plan.sampleRate, play.plan.channels, play.plan.samplesPerFrame,
          static_cast<uint32_t>(header.bitrate)};
}

// Feeds a part's runs to a decoder of its own and plays what it keeps of the output. Null, or the
// text the job ends with.
const char* HearPart(Play& play, const PlayPart& part) {
  std::string error;
  if (!OpenAudioDecoder(FormatOf(play), play.decoder, error)) return Failed(play, error);
  const uint64_t channels = play.plan.channels;
  uint64_t toDrop = part.drop, toKeep = part.keep;
  uint8_t chunk[kFeedSize];
  for (uint32_t r = part.firstRun; r < part.firstRun + part.runCount && toKeep > 0; ++r) {
    const PlayRun& run = play.plan.runs[r];
    for (uint32_t done = 0; done < run.length && toKeep > 0;) {
      const uint32_t size = std::min(run.length - done, kFeedSize);
      const uint8_t* bytes = play.plan.built.data() + run.offset + done;
      if (!run.built) {
        if (PeekFileBytes(play.input, run.offset + done, chunk, size) != size) return kReadFailed;
        bytes = chunk;
      }
      done += size;
      play.samples.clear();
      if (!DecodeAudio(play.decoder, bytes, size, play.samples, error)) return Failed(play, error);
      const uint64_t given = play.samples.size() / channels;
      const uint64_t dropped = std::min(toDrop, given);
      const uint64_t kept = std::min(toKeep, given - dropped);
      toDrop -= dropped;
      toKeep -= kept;
      if (kept > 0 && !PlayAudio(play.output, play.samples.data() + dropped * channels,
                                 static_cast<uint32_t>(kept), NoStop, &play, error)) {
        return error.empty() ? Stopped(play) : Failed(play, error);
      }
      ShowHeard(play, part.from);
      if (PollStop(play.block.job, play.lock)) return kCanceled;
    }
  }
  CloseAudioDecoder(play.decoder);
  play.decoder = nullptr;
  play.queuedBefore += part.keep - toKeep;
  return nullptr;
}

const char* RunPlay(Play& play) {
  PlayJobBlock& block = play.block;
  if (const char* ended = BeginJob(block.job, play.lock)) return ended;
  if (block.inputPath[0] == '\0') return kInvalidInputFile;
  if (const char* failure = OpenLoadedInput(play.input, block.inputPath, block.inputStamp)) {
    return failure;
  }
  PieceSource source{};
  source.vbr = block.vbr;
  source.firstAudio = FirstAudioFrame(block.vbr);
  source.isLayer3 = block.layer == 3;
  std::string error;
  if (!PlanPlaying(play.input, *block.frameTableRef, block.frameCount, source, block.begin,
                   block.end, block.choice, DecoderLead(block.layer), play.plan, error)) {
    return Failed(play, error);
  }
  if (!OpenAudioOutput(play.plan.sampleRate, play.plan.channels, play.output, error)) {
    return Failed(play, error);
  }
  for (const PlayPart& part : play.plan.parts) {
    if (const char* ended = HearPart(play, part)) return ended;
  }
  return DrainAudio(play.output, NoStop, &play) ? kDone : Stopped(play);
}

}  // namespace

unsigned PlayJob(void* playJobBlock) {
  auto& block = *static_cast<PlayJobBlock*>(playJobBlock);
  block.heard.store(kNothingHeard);
  Play play{block};
  const char* result = RunPlay(play);
  // Silent before the window learns that the job ended.
  CloseAudioOutput(play.output);
  CloseAudioDecoder(play.decoder);
  CloseFile(play.input);
  EndJob(block.job, play.lock, result);
  return 1;
}
