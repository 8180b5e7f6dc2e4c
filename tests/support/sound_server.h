#pragma once
// A sound server that a test starts for itself with one null sink (Debian's pulseaudio), the
// sink's monitor recorded with parec, and the recording judged against the decode that should be
// heard. POSIX only.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fixture {

// The sample files' rate and the null sink's: nothing resampled.
constexpr uint32_t kRate = 44100;
constexpr const char* kSink = "trimmox_test";

using RecordedSamples = std::vector<int16_t>;

// A program of the system started with its output into a file, ended by its id.
struct Child {
  pid_t pid = -1;

  Child(const std::vector<std::string>& arguments, const std::string& output);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
};

// The process's clients, and the server it starts, sent to a runtime folder of their own: the
// server's address there.
std::string OwnSoundRuntime(const TempDir& dir);

// A server with one null sink, which records nothing and passes nothing on.
struct SoundServer {
  SoundServer();

  TempDir dir;
  std::string address;
  Child daemon;
  bool up = false;
};

// The sink's monitor recorded into a file from now on, as the server's clock goes.
struct Recording {
  Recording(const SoundServer& server, const std::string& file);
  uint64_t Bytes() const;
  // Ends the recording: what it holds, stereo 16-bit samples.
  RecordedSamples Stop();

  std::string path;
  Child parec;
};

// The first and one past the last sample (of both channels) that is not silence.
void Sounding(const RecordedSamples& samples, uint64_t& first, uint64_t& end);
// The recording against what should be heard, aligned where each begins to sound: correlated at
// 0.99 at least, the same samples, as long within 20 ms.
void ExpectHeard(const RecordedSamples& recorded, const RecordedSamples& expected);

// The tool that a test with a server of its own needs and does not find, or null.
const char* MissingSoundTool();

}  // namespace fixture
