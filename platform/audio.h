#pragma once
// Sound: the system's MPEG audio decoder, fed bytes in memory (it opens no file of its own), and
// the system's audio output, written 16-bit samples, channels interleaved. On Linux libmpg123 and
// Qt Multimedia's audio sink; on Windows the ACM decoder and waveOut. Only the window links them.

#include <cstdint>
#include <string>
#include <vector>

// What a decoder is told of the stream before its first byte (ACM needs it to open).
struct AudioStreamFormat {
  int32_t layer;             // 1, 2 or 3
  uint32_t sampleRate;       // Hz
  uint32_t channels;         // 1 or 2
  uint32_t samplesPerFrame;
  uint32_t bitrate;          // kbit/s of the first frame
};

struct AudioDecoder;

// The samples the decoder gives before the first of the raw output that a decoder without a
// delay of its own gives (cutting/priming.h counts in that one); negative: the samples it leaves
// out at the start.
int32_t DecoderLead(int32_t layer);

// A decoder for a stream of this format, with no state from any stream before. False with the
// system's reason.
bool OpenAudioDecoder(const AudioStreamFormat& format, AudioDecoder*& decoder, std::string& error);
// Feeds count bytes of the stream and appends what they decode to (whole samples, interleaved).
// A damaged frame decodes to what the decoder makes of it; false with the reason only when the
// decoder itself fails.
bool DecodeAudio(AudioDecoder* decoder, const uint8_t* bytes, uint32_t count,
                 std::vector<int16_t>& samples, std::string& error);
void CloseAudioDecoder(AudioDecoder* decoder);

struct AudioOutput;

// Whether to go on waiting for the device: a test that turns false ends every wait at once.
using KeepWaiting = bool (*)(const void* context);

// The system's default output, for samples at this rate and channel count. False with the
// system's reason (no device, no sound server) in error; it waits for nothing that may not come.
bool OpenAudioOutput(uint32_t sampleRate, uint32_t channels, AudioOutput*& output,
                     std::string& error);
// Queues count samples (each of channels values) to be heard, waiting while the device's queue
// is full. False when keepWaiting turned false (error empty) or the device failed (its reason).
bool PlayAudio(AudioOutput* output, const int16_t* samples, uint32_t count, KeepWaiting keepWaiting,
               const void* context, std::string& error);
// Waits until all that was queued has been heard, or keepWaiting turns false (then false).
bool DrainAudio(AudioOutput* output, KeepWaiting keepWaiting, const void* context);
// The samples heard so far of those queued.
uint64_t HeardSamples(AudioOutput* output);
// Silences the output at once, dropping what was queued and not heard, and frees it.
void CloseAudioOutput(AudioOutput* output);
