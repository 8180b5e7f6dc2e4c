/*
 * Backs the audio calls with one static record: opening replaces it, playing appends to it, and
 * the accessors read it without a lock, so a test should read them when no job is playing.
 */
#include "tests/support/recorded_output.h"

#include "platform/audio.h"

struct AudioOutput {
  std::vector<int16_t> samples;
  uint32_t sampleRate = 0, channels = 0;
};

namespace {

// One output at a time, as the job opens it; kept after it closes for the test to read.
AudioOutput& Recorded() {
  static AudioOutput output;
  return output;
}

}  // namespace

namespace recorded_output {

const std::vector<int16_t>& Samples() { return Recorded().samples; }
uint32_t SampleRate() { return Recorded().sampleRate; }
uint32_t Channels() { return Recorded().channels; }

}  // namespace recorded_output

bool OpenAudioOutput(uint32_t sampleRate, uint32_t channels, AudioOutput*& output, std::string&) {
  output = &Recorded();
  *output = AudioOutput{{}, sampleRate, channels};
  return true;
}

bool PlayAudio(AudioOutput* output, const int16_t* samples, uint32_t count, KeepWaiting keepWaiting,
               const void* context, std::string& error) {
  error.clear();
  // Asked before anything is appended, so a refused call leaves the samples as they were and the
  // error empty.
  if (!keepWaiting(context)) return false;
  // count is per channel: 3 in stereo appends 6 values.
  output->samples.insert(output->samples.end(), samples, samples + size_t{count} * output->channels);
  return true;
}

bool DrainAudio(AudioOutput*, KeepWaiting, const void*) { return true; }

// Per channel again: 6 stereo values count as 3, heard as soon as handed over.
uint64_t HeardSamples(AudioOutput* output) { return output->samples.size() / output->channels; }

void CloseAudioOutput(AudioOutput*) {}
