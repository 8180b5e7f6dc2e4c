/*
 * Runs the sound server and the recorder as child processes and compares what was recorded with
 * what was expected. SoundServer points the environment at its own folder, starts the daemon and
 * polls until it answers; Recording then captures the sink's monitor into a file, and Stop ends it
 * and reads the samples for ExpectHeard.
 */
#include "tests/support/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/thread.h"
#include "tests/support/shell_tools.h"

namespace fixture {

// The parent returns here with the child's id, or -1 if the fork failed; the rest runs in the
// child.
Child::Child(const std::vector<std::string>& arguments, const std::string& output) {
  pid = fork();
  if (pid != 0) return;
  // Ends with the test, also where the test is killed before its destructors run.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only if the program could not be started; _exit skips the exit handlers copied from
  // the test process.
  _exit(127);
}

Child::~Child() {
  // Also guards kill, for which -1 would mean every process it may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::string OwnSoundRuntime(const TempDir& dir) {
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  const std::string address = "unix:" + dir.File("native");
  setenv("PULSE_SERVER", address.c_str(), 1);
  return address;
}

// The members are initialised in declaration order, so the environment is set before the daemon is
// forked and inherits it; the daemon is also stopped before dir goes.
SoundServer::SoundServer()
    : address(OwnSoundRuntime(dir)),
      daemon({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
              "--disable-shm=yes", "-L",
              "module-native-protocol-unix auth-anonymous=1 socket=" + dir.File("native"), "-L",
              "module-null-sink sink_name=" + std::string(kSink) + " rate=" +
                  std::to_string(kRate) + " format=s16le channels=2 norewinds=1"},
             dir.File("server.log")) {
  // Pauses add up to 5 seconds at most; after that up stays false.
  for (int tries = 0; tries < 100 && !up; ++tries) {
    up = Shell("pactl --server=" + Quoted(address) + " info").status == 0;
    if (!up) SleepMilliseconds(50);
  }
}

// An older file is removed first, so its bytes are not mistaken for the start of this recording.
Recording::Recording(const SoundServer& server, const std::string& file)
    : path((std::remove(file.c_str()), file)),
      parec({"parec", "--server=" + server.address, "--device=" + std::string(kSink) + ".monitor",
             "--format=s16le", "--rate=" + std::to_string(kRate), "--channels=2",
             "--latency-msec=10"},
            file) {
  // Recording once the first bytes are there.
  for (int tries = 0; tries < 200 && Bytes() == 0; ++tries) SleepMilliseconds(10);
}

uint64_t Recording::Bytes() const {
  struct stat status{};
  return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

RecordedSamples Recording::Stop() {
  kill(parec.pid, SIGINT);
  // The file is measured only after the recorder has gone, and the id is cleared so that the
  // destructor does not signal it again.
  waitpid(parec.pid, nullptr, 0);
  parec.pid = -1;
  RecordedSamples samples(Bytes() / sizeof(int16_t));
  FILE* file = fopen(path.c_str(), "rb");
  if (file != nullptr) {
    samples.resize(fread(samples.data(), sizeof(int16_t), samples.size(), file));
    fclose(file);
  }
  return samples;
}

// Counts in stereo pairs: 0,0,5,0,0,0 gives first 1 and end 2. Silence leaves both at 0.
void Sounding(const RecordedSamples& samples, uint64_t& first, uint64_t& end) {
  first = 0;
  end = 0;
  for (uint64_t i = 0; i < samples.size() / 2; ++i) {
    if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) {
      if (end == 0) first = i;
      end = i + 1;
    }
  }
}

void ExpectHeard(const RecordedSamples& recorded, const RecordedSamples& expected) {
  uint64_t recordedFirst = 0, recordedEnd = 0, expectedFirst = 0, expectedEnd = 0;
  Sounding(recorded, recordedFirst, recordedEnd);
  Sounding(expected, expectedFirst, expectedEnd);
  ASSERT_GT(recordedEnd, recordedFirst) << "nothing was heard";
  // In pairs, hence doubled as an index: sound from pair 500 against 100 gives 400, so expected[0]
  // meets recorded[800].
  const int64_t lag = static_cast<int64_t>(recordedFirst) - static_cast<int64_t>(expectedFirst);
  ASSERT_GE(lag, 0);
  double both = 0, heard = 0, meant = 0;
  uint64_t off = 0;
  for (uint64_t i = 0; i < expected.size() && lag * 2 + i < recorded.size(); ++i) {
    const double r = recorded[lag * 2 + i], e = expected[i];
    both += r * e;
    heard += r * r;
    meant += e * e;
    // A difference of one step is tolerated.
    if (std::abs(r - e) > 1) ++off;
  }
  EXPECT_GE(both / std::sqrt(heard * meant), 0.99);
  // The null sink passes the samples through as they were played (its rewinds off: with them, a
  // stream's start renders again what the monitor has recorded already, and samples are lost).
  EXPECT_EQ(off, 0u);
  // 882 pairs make 20 ms at 44100.
  const double lengthMs = 1000.0 * (static_cast<double>(recordedEnd - recordedFirst) -
                                    static_cast<double>(expectedEnd - expectedFirst)) / kRate;
  EXPECT_LE(std::abs(lengthMs), 20.0);
}

const char* MissingSoundTool() {
  for (const char* tool : {"pulseaudio", "parec", "pactl"}) {
    if (!Installed(tool)) return tool;
  }
  return nullptr;
}

}  // namespace fixture
