// What the play job makes heard, recorded from a sound server that the test starts with a null
// sink only (its monitor recorded with parec): the range's own decode, from its first sample, as
// long as the range; a stop silences it at once; with no server the job says why.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jobs/result_texts.h"
#include "platform/thread.h"
#include "tests/support/play_runner.h"
#include "tests/support/shell_tools.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::PlayedFile;
using Player = fixture::PlayRunner;
using fixture::Samples;

constexpr uint32_t kRate = 44100;  // the sample file's rate and the null sink's: nothing resampled
constexpr const char* kSample = "cbr128_44k_js.mp3";
constexpr const char* kSink = "trimmox_test";

// A program of the system started with its output into a file, ended by its id.
struct Child {
  pid_t pid = -1;

  Child(const std::vector<std::string>& arguments, const std::string& output) {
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
    _exit(127);
  }
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
};

// The process's clients, and the server it starts, sent to a runtime folder of their own: the
// server's address there.
std::string OwnRuntime(const TempDir& dir) {
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  setenv("HOME", dir.path().c_str(), 1);
  const std::string address = "unix:" + dir.File("native");
  setenv("PULSE_SERVER", address.c_str(), 1);
  return address;
}

// A server with one null sink, which records nothing and passes nothing on.
struct SoundServer {
  TempDir dir;
  std::string address = OwnRuntime(dir);
  Child daemon{{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "--disable-shm=yes", "-L",
                "module-native-protocol-unix auth-anonymous=1 socket=" + dir.File("native"), "-L",
                "module-null-sink sink_name=" + std::string(kSink) + " rate=" +
                    std::to_string(kRate) + " format=s16le channels=2 norewinds=1"},
               dir.File("server.log")};
  bool up = false;

  SoundServer() {
    for (int tries = 0; tries < 100 && !up; ++tries) {
      up = Shell("pactl --server=" + Quoted(address) + " info").status == 0;
      if (!up) SleepMilliseconds(50);
    }
  }
};

// The sink's monitor recorded into a file from now on, as the server's clock goes.
struct Recording {
  std::string path;
  Child parec;

  Recording(const SoundServer& server, const std::string& file)
      : path((std::remove(file.c_str()), file)),
        parec({"parec", "--server=" + server.address, "--device=" + std::string(kSink) + ".monitor",
               "--format=s16le", "--rate=" + std::to_string(kRate), "--channels=2",
               "--latency-msec=10"},
              file) {
    // Recording once the first bytes are there.
    for (int tries = 0; tries < 200 && Bytes() == 0; ++tries) SleepMilliseconds(10);
  }
  uint64_t Bytes() const {
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
  }
  Samples Stop() {
    kill(parec.pid, SIGINT);
    waitpid(parec.pid, nullptr, 0);
    parec.pid = -1;
    Samples samples(Bytes() / sizeof(int16_t));
    FILE* file = fopen(path.c_str(), "rb");
    if (file != nullptr) {
      samples.resize(fread(samples.data(), sizeof(int16_t), samples.size(), file));
      fclose(file);
    }
    return samples;
  }
};

// The first and one past the last sample (of both channels) that is not silence.
void Sounding(const Samples& samples, uint64_t& first, uint64_t& end) {
  first = 0;
  end = 0;
  for (uint64_t i = 0; i < samples.size() / 2; ++i) {
    if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) {
      if (end == 0) first = i;
      end = i + 1;
    }
  }
}

// The recording against what should be heard, aligned where each begins to sound.
void ExpectHeard(const Samples& recorded, const Samples& expected) {
  uint64_t recordedFirst = 0, recordedEnd = 0, expectedFirst = 0, expectedEnd = 0;
  Sounding(recorded, recordedFirst, recordedEnd);
  Sounding(expected, expectedFirst, expectedEnd);
  ASSERT_GT(recordedEnd, recordedFirst) << "nothing was heard";
  const int64_t lag = static_cast<int64_t>(recordedFirst) - static_cast<int64_t>(expectedFirst);
  ASSERT_GE(lag, 0);
  double both = 0, heard = 0, meant = 0;
  uint64_t off = 0;
  for (uint64_t i = 0; i < expected.size() && lag * 2 + i < recorded.size(); ++i) {
    const double r = recorded[lag * 2 + i], e = expected[i];
    both += r * e;
    heard += r * r;
    meant += e * e;
    if (std::abs(r - e) > 1) ++off;
  }
  EXPECT_GE(both / std::sqrt(heard * meant), 0.99);
  // The null sink passes the samples through as they were played (its rewinds off: with them, a
  // stream's start renders again what the monitor has recorded already, and samples are lost).
  EXPECT_EQ(off, 0u);
  const double lengthMs = 1000.0 * (static_cast<double>(recordedEnd - recordedFirst) -
                                    static_cast<double>(expectedEnd - expectedFirst)) / kRate;
  EXPECT_LE(std::abs(lengthMs), 20.0);
}

struct PlaySoundTest : testing::Test {
  int argc = 1;
  char name[16] = "play_sound_test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

// The tool that a test with a server of its own needs and does not find, or null.
const char* MissingTool() {
  for (const char* tool : {"pulseaudio", "parec", "pactl"}) {
    if (!Installed(tool)) return tool;
  }
  return nullptr;
}

// Range frames 100-200, around the cut of frames 100-150, the ends of frames 20-220.
TEST_F(PlaySoundTest, WhatIsHeardIsTheRangesDecodeFromItsFirstSample) {
  const struct {
    uint32_t begin, end;
    PlayChoice choice;
  } rows[] = {
      {100, 200, PlayChoice::Range},
      {100, 150, PlayChoice::AroundCut},
      {20, 220, PlayChoice::Ends},
  };
  if (const char* tool = MissingTool()) GTEST_SKIP() << tool << " is not installed";
  SoundServer server;
  ASSERT_TRUE(server.up) << "the sound server did not start";
  PlayedFile file(std::string(TRIMMOX_SAMPLES_DIR) + "/" + kSample);
  ASSERT_TRUE(file.scan.ready);
  const Samples whole = file.WholeDecode();
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.begin) + "-" + std::to_string(row.end) + " choice " +
                 std::to_string(static_cast<int>(row.choice)));
    uint64_t from = 0, to = 0;
    file.Span(row.begin, row.end, from, to);
    const uint64_t edge = 2 * kRate;
    std::vector<std::pair<uint64_t, uint64_t>> spans{{from, to}};
    if (row.choice == PlayChoice::AroundCut) spans = {{from - edge, from}, {to, to + edge}};
    if (row.choice == PlayChoice::Ends) spans = {{from, from + edge}, {to - edge, to}};
    Samples expected;
    for (const auto& [a, b] : spans) expected.insert(expected.end(), whole.begin() + 2 * a, whole.begin() + 2 * b);

    Recording recording(server, server.dir.File("recording.raw"));
    Player player(file);
    player.Start(row.begin, row.end, row.choice);
    EXPECT_STREQ(player.Wait().c_str(), kDone);
    SleepMilliseconds(100);  // the last samples through the monitor
    ExpectHeard(recording.Stop(), expected);
  }
}

TEST_F(PlaySoundTest, AStopSilencesTheSoundWithin100Ms) {
  if (const char* tool = MissingTool()) GTEST_SKIP() << tool << " is not installed";
  SoundServer server;
  ASSERT_TRUE(server.up) << "the sound server did not start";
  PlayedFile file(std::string(TRIMMOX_SAMPLES_DIR) + "/" + kSample);
  Recording recording(server, server.dir.File("recording.raw"));
  const uint64_t before = recording.Bytes();
  Player player(file);
  player.Start(1, file.frames(), PlayChoice::Range);
  while (!player.Ended() && (player.block.heard.load() == kNothingHeard ||
                             player.block.heard.load() < kRate)) {
    SleepMilliseconds(5);
  }
  // What the recording holds when the stop is asked: it is written behind what was heard, so the
  // sound after it is, if anything, counted too long.
  const uint64_t askedAt = (recording.Bytes() - before) / 4;
  RequestStop(player.lock, player.control);
  EXPECT_STREQ(player.Wait().c_str(), kCanceled);
  SleepMilliseconds(300);
  const Samples recorded = recording.Stop();
  uint64_t first = 0, end = 0;
  Sounding(Samples(recorded.begin() + static_cast<ptrdiff_t>(before / 2), recorded.end()), first, end);
  ASSERT_GT(end, first) << "nothing was heard";
  EXPECT_LE(static_cast<double>(end) - static_cast<double>(askedAt), 0.1 * kRate)
      << "heard until " << end << ", stop asked at " << askedAt;
}

TEST_F(PlaySoundTest, WithoutASoundServerTheJobSaysWhy) {
  TempDir dir;
  OwnRuntime(dir);  // where no server listens
  PlayedFile file(std::string(TRIMMOX_SAMPLES_DIR) + "/" + kSample);
  Player player(file);
  player.Start(10, 20, PlayChoice::Range);
  const std::string text = player.Wait();
  EXPECT_EQ(text.rfind("No audio output device: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("No audio output device: ").size() + 4) << text;
}

}  // namespace
