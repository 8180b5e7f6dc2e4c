// The audio output on Windows: waveOut, part of every Windows (Wine has its own).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/win32/pcm_format.h"

namespace {

// Blocks queued on the device at a time, each this long: a stop drops at most what they hold, and
// a wait for a free one is woken as each is done.
constexpr uint32_t kBlocks = 4;
constexpr uint32_t kBlockMilliseconds = 50;
// In milliseconds: the longest wait before the caller's keepWaiting is asked again, even if no
// block ends.
constexpr DWORD kWaitStep = 5;

}  // namespace

struct AudioOutput {
  HWAVEOUT device;
  HANDLE done;  // set by the device as each block is done
  // One sample of all channels together: 4 bytes for stereo.
  uint32_t bytesPerSample;
  uint32_t blockSamples;
  WAVEHDR blocks[kBlocks];
  // One buffer cut into kBlocks equal parts. The headers point into it, so it must not be resized
  // once they are set.
  std::vector<int16_t> memory;
  // Samples per channel handed to the device since it was opened; the upper limit of HeardSamples.
  uint64_t queued;
};

namespace {

std::string WaveOutReason(MMRESULT result) {
  char text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextA(result, text, sizeof(text));
  return text[0] != '\0' ? text : "error " + std::to_string(result);
}

// A block is busy from its preparation until the device sets WHDR_DONE. A new block carries
// WHDR_DONE alone and so counts as free.
bool Queued(const WAVEHDR& block) { return (block.dwFlags & WHDR_PREPARED) != 0 && (block.dwFlags & WHDR_DONE) == 0; }

// Gives a block that the device is done with back, prepared no longer.
void Release(AudioOutput& output, WAVEHDR& block) {
  if ((block.dwFlags & WHDR_PREPARED) != 0 && (block.dwFlags & WHDR_DONE) != 0) {
    waveOutUnprepareHeader(output.device, &block, sizeof(block));
  }
}

}  // namespace

bool OpenAudioOutput(uint32_t sampleRate, uint32_t channels, AudioOutput*& output,
                     std::string& error) {
  output = nullptr;
  WAVEFORMATEX pcm = PcmFormat(sampleRate, channels);
  // Auto-reset: one wait uses up the signal, and two blocks done close together may leave only
  // one. So the flags of the blocks, not the event, tell which are free.
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (done == nullptr) {
    error = "The audio output cannot be opened: no event for it (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  HWAVEOUT device = nullptr;
  const MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &pcm, reinterpret_cast<DWORD_PTR>(done),
                                      0, CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    CloseHandle(done);
    error = (result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER
                 ? "No audio output device: "
                 : "The audio output cannot be opened: ") +
            WaveOutReason(result);
    return false;
  }
  output = new AudioOutput{};
  output->device = device;
  output->done = done;
  output->bytesPerSample = channels * sizeof(int16_t);
  // Samples per channel: 44100 Hz gives 44100 * 50 / 1000 = 2205.
  output->blockSamples = sampleRate * kBlockMilliseconds / 1000;
  output->memory.resize(size_t{kBlocks} * output->blockSamples * channels);
  for (uint32_t b = 0; b < kBlocks; ++b) {
    output->blocks[b].lpData =
        reinterpret_cast<LPSTR>(output->memory.data() + size_t{b} * output->blockSamples * channels);
    output->blocks[b].dwFlags = WHDR_DONE;  // free
  }
  return true;
}

// Returns once the last samples are queued, not once they are heard; DrainAudio waits for that. On
// false, an empty error means that keepWaiting ended the call, and a filled one that the device
// failed. Samples queued before either still play.
bool PlayAudio(AudioOutput* output, const int16_t* samples, uint32_t count, KeepWaiting keepWaiting,
               const void* context, std::string& error) {
  error.clear();
  const uint32_t channels = output->bytesPerSample / sizeof(int16_t);
  for (uint32_t done = 0; done < count;) {
    if (!keepWaiting(context)) return false;
    WAVEHDR* free = nullptr;
    for (WAVEHDR& block : output->blocks) {
      if (!Queued(block)) {
        free = &block;
        break;
      }
    }
    if (free == nullptr) {
      WaitForSingleObject(output->done, kWaitStep);
      continue;
    }
    Release(*output, *free);
    // The last block may be short: 5000 samples at 44100 Hz go out as 2205, 2205 and 590.
    const uint32_t take = std::min(count - done, output->blockSamples);
    std::memcpy(free->lpData, samples + size_t{done} * channels, size_t{take} * output->bytesPerSample);
    free->dwBufferLength = take * output->bytesPerSample;
    // Preparing needs clean flags, and a WHDR_DONE left over would make the queued block look
    // free.
    free->dwFlags = 0;
    MMRESULT result = waveOutPrepareHeader(output->device, free, sizeof(*free));
    if (result == MMSYSERR_NOERROR) result = waveOutWrite(output->device, free, sizeof(*free));
    if (result != MMSYSERR_NOERROR) {
      // If the preparation worked but the write failed, the device will never mark this block
      // done. Without the flag it would count as queued for good, and DrainAudio would not see the
      // end.
      free->dwFlags |= WHDR_DONE;
      error = "The audio output failed while playing: " + WaveOutReason(result);
      return false;
    }
    done += take;
    output->queued += take;
  }
  return true;
}

bool DrainAudio(AudioOutput* output, KeepWaiting keepWaiting, const void* context) {
  for (;;) {
    bool busy = false;
    for (const WAVEHDR& block : output->blocks) busy = busy || Queued(block);
    if (!busy) return true;
    if (!keepWaiting(context)) return false;
    WaitForSingleObject(output->done, kWaitStep);
  }
}

uint64_t HeardSamples(AudioOutput* output) {
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  // A device that cannot count in samples answers in another unit and says so in wType, so the
  // type is checked before the value is read.
  if (waveOutGetPosition(output->device, &time, sizeof(time)) != MMSYSERR_NOERROR ||
      time.wType != TIME_SAMPLES) {
    return 0;
  }
  return std::min<uint64_t>(time.u.sample, output->queued);
}

void CloseAudioOutput(AudioOutput* output) {
  if (output == nullptr) return;
  // Stops at once and marks every block done.
  waveOutReset(output->device);
  // The headers must be unprepared while the device is still open, and the sample memory, which
  // the output owns, may go only after both.
  for (WAVEHDR& block : output->blocks) Release(*output, block);
  waveOutClose(output->device);
  CloseHandle(output->done);
  delete output;
}
