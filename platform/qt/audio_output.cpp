// The audio output on Linux: Qt Multimedia's audio sink in push mode, on the thread that plays.
// Qt says only that it found no device; why is asked of the sound server's client library that Qt
// itself talks to (PulseAudio's, which PipeWire serves too).
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QEventLoop>
#include <QMediaDevices>
#include <algorithm>

#include "platform/audio.h"
#include "platform/thread.h"

struct AudioOutput {
  // First: it gives a thread that Qt did not start the event dispatcher that the sink's timers
  // need.
  QEventLoop events;
  QAudioSink* sink = nullptr;
  QIODevice* device = nullptr;
  uint32_t bytesPerSample = 0;  // of all channels
  uint64_t queued = 0;          // samples
};

namespace {

// Waits on the device in steps this short, so that a stop is heard well within 100 ms.
constexpr uint32_t kWaitStep = 5;
// How long the server may take to answer when asked why there is no device, or to stop a stream.
constexpr uint32_t kAnswerSteps = 200;
// Long enough for the server's last answers about a stopped stream to arrive.
constexpr uint32_t kSettleMilliseconds = 20;

// Why the sound server cannot be reached: its client library's words, or "" when it can be.
std::string ServerFailure() {
  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return "the sound server's client library cannot start";
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Trimmox");
  std::string reason;
  if (context == nullptr) {
    reason = "the sound server's client library cannot start";
  } else if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    reason = pa_strerror(pa_context_errno(context));
  } else {
    reason = "the sound server does not answer";
    for (uint32_t step = 0; step < kAnswerSteps; ++step) {
      pa_mainloop_iterate(loop, 0, nullptr);
      const pa_context_state_t state = pa_context_get_state(context);
      if (state == PA_CONTEXT_READY) {
        reason.clear();
        break;
      }
      if (!PA_CONTEXT_IS_GOOD(state)) {
        reason = pa_strerror(pa_context_errno(context));
        break;
      }
      SleepMilliseconds(kWaitStep);
    }
  }
  if (context != nullptr) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(loop);
  return reason;
}

// The bytes the sink has taken and not played yet.
qint64 Pending(const AudioOutput& output) {
  return std::max<qint64>(0, output.sink->bufferSize() - output.sink->bytesFree());
}

}  // namespace

bool OpenAudioOutput(uint32_t sampleRate, uint32_t channels, AudioOutput*& output,
                     std::string& error) {
  output = new AudioOutput;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(sampleRate));
  format.setChannelCount(static_cast<int>(channels));
  format.setSampleFormat(QAudioFormat::Int16);
  if (device.isNull()) {
    const std::string reason = ServerFailure();
    error = "No audio output device: " + (reason.empty() ? "the sound server offers none" : reason);
  } else if (!device.isFormatSupported(format)) {
    error = "The audio output " + device.description().toStdString() + " cannot play " +
            std::to_string(sampleRate) + " Hz in " + std::to_string(channels) + " channels";
  } else {
    output->sink = new QAudioSink(device, format);
    output->device = output->sink->start();
    output->bytesPerSample = channels * sizeof(int16_t);
    if (output->device != nullptr) return true;
    const std::string reason = ServerFailure();
    error = "The audio output " + device.description().toStdString() + " cannot be opened" +
            (reason.empty() ? "" : ": " + reason);
  }
  CloseAudioOutput(output);
  output = nullptr;
  return false;
}

bool PlayAudio(AudioOutput* output, const int16_t* samples, uint32_t count, KeepWaiting keepWaiting,
               const void* context, std::string& error) {
  error.clear();
  const auto* bytes = reinterpret_cast<const char*>(samples);
  const qint64 total = qint64{count} * output->bytesPerSample;
  for (qint64 done = 0; done < total;) {
    if (!keepWaiting(context)) return false;
    if (output->sink->error() == QAudio::OpenError || output->sink->error() == QAudio::FatalError) {
      error = "The audio output failed while playing";
      return false;
    }
    // Whole samples only, and no more than the sink takes now: it waits for nothing itself.
    const qint64 room = output->sink->bytesFree() / output->bytesPerSample * output->bytesPerSample;
    const qint64 written = room > 0 ? output->device->write(bytes + done, std::min(room, total - done)) : 0;
    if (written > 0) {
      done += written;
      output->queued += static_cast<uint64_t>(written) / output->bytesPerSample;
    } else {
      output->events.processEvents();
      SleepMilliseconds(kWaitStep);
    }
  }
  return true;
}

bool DrainAudio(AudioOutput* output, KeepWaiting keepWaiting, const void* context) {
  while (Pending(*output) > 0) {
    if (!keepWaiting(context)) return false;
    if (output->sink->error() == QAudio::FatalError) return true;
    output->events.processEvents();
    SleepMilliseconds(kWaitStep);
  }
  return true;
}

uint64_t HeardSamples(AudioOutput* output) {
  const auto pending = static_cast<uint64_t>(Pending(*output)) / output->bytesPerSample;
  return output->queued - std::min(output->queued, pending);
}

void CloseAudioOutput(AudioOutput* output) {
  if (output == nullptr) return;
  if (output->sink != nullptr) {
    // Drops what the server holds of the stream: nothing more is heard. The sink's answers from the
    // sound server's thread may still be on their way (Qt 6.4 calls the sink from there as the
    // flush completes, and crashed on a sink already deleted): it is deleted once it has stopped
    // and a last round of the server's answers has been taken.
    output->sink->reset();
    output->sink->stop();
    for (uint32_t step = 0; step < kAnswerSteps && output->sink->state() != QAudio::StoppedState;
         ++step) {
      output->events.processEvents();
      SleepMilliseconds(kWaitStep);
    }
    SleepMilliseconds(kSettleMilliseconds);
    output->events.processEvents();
    delete output->sink;
  }
  delete output;
}
