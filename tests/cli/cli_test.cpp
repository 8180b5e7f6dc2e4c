// trimmox-cli end to end: the program is run as a user or a script runs it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;

struct Outcome {
  int status;  // exit status, or -1 when ended by a signal
  std::string out, err;
};

class CliTest : public testing::Test {
 protected:
  TempDir dir;

  std::string Sample(const char* name) { return std::string(TRIMMOX_SAMPLES_DIR) + "/" + name; }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    fixture::WriteBytes(path, bytes);
    return path;
  }

  // interruptsHeld: the program starts with SIGINT blocked, so that an interrupt sent before it is
  // ready waits for it instead of ending it.
  pid_t Spawn(std::vector<std::string> args, bool interruptsHeld = false) {
    args.insert(args.begin(), TRIMMOX_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (interruptsHeld) {
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, SIGINT);
      posix_spawnattr_setsigmask(&attributes, &held);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, TRIMMOX_CLI, &actions, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Outcome Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    auto slurp = [](const std::string& path) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.File("stdout")), slurp(dir.File("stderr"))};
  }

  Outcome Run(std::vector<std::string> args) { return Wait(Spawn(std::move(args))); }
};

TEST_F(CliTest, InfoJsonOnAGeneratedStream) {
  const std::string path = Write("a.mp3", fixture::Id3v2Tag(100) + Frames(0xFFFB9064, 50) +
                                              Frames(0xFFFBA064, 50) + fixture::Id3v1Tag());
  const Outcome o = Run({"info", "--json", path});
  ASSERT_EQ(o.status, 0) << o.err;
  const nlohmann::json info = nlohmann::json::parse(o.out);
  EXPECT_EQ(info["result"], "Done");
  EXPECT_EQ(info["mpegVersion"], 1.0);
  EXPECT_EQ(info["layerNumber"], 3);
  EXPECT_EQ(info["durationSeconds"], 2);
  EXPECT_EQ(info["frameCount"], 100);
  EXPECT_EQ(info["averageBitrate"], 144);
  EXPECT_EQ(info["sampleRate"], 44100);
  EXPECT_EQ(info["badFrameCount"], 0);
  EXPECT_EQ(info["channelMode"], 1);
  EXPECT_EQ(info["hasId3v1"], true);
  EXPECT_EQ(info["hasId3v2"], true);
  EXPECT_EQ(info["isWaveEmbedded"], false);
  EXPECT_EQ(info["isVbr"], true);
}

TEST_F(CliTest, InfoJsonOnEncoderMadeFiles) {
  struct Expected { const char* name; double version; int layer, frames, sampleRate; bool wave, vbr; };
  const Expected samples[] = {
      {"cbr128_44k_js.mp3", 1.0, 3, 232, 44100, false, false},
      {"vbr_v4_44k.mp3", 1.0, 3, 232, 44100, false, true},
      {"mpeg2_22k_32k_mono.mp3", 2.0, 3, 232, 22050, false, false},
      {"mpeg25_8k_24k.mp3", 2.5, 3, 87, 8000, false, false},
      {"layer2_48k_192k.mp2", 1.0, 2, 250, 48000, false, false},
      {"wave_wrapped.wav", 1.0, 3, 231, 44100, true, false},
      {"tagged_v2_v1.mp3", 1.0, 3, 232, 44100, false, false},
  };
  for (const Expected& s : samples) {
    SCOPED_TRACE(s.name);
    const Outcome o = Run({"info", "--json", Sample(s.name)});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json info = nlohmann::json::parse(o.out);
    EXPECT_EQ(info["mpegVersion"], s.version);
    EXPECT_EQ(info["layerNumber"], s.layer);
    EXPECT_EQ(info["frameCount"], s.frames);
    EXPECT_EQ(info["sampleRate"], s.sampleRate);
    EXPECT_EQ(info["durationSeconds"], 6);
    EXPECT_EQ(info["badFrameCount"], 0);
    EXPECT_EQ(info["isWaveEmbedded"], s.wave);
    EXPECT_EQ(info["isVbr"], s.vbr);
  }
}

TEST_F(CliTest, InfoShowsTheWindowsTexts) {
  const Outcome o = Run({"info", Sample("tagged_v2_v1.mp3")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "Mpeg: 1.0\nLayer: 3\nDuration: 00:00:06  6 sec\nFrames: 232\nKbit: 128\n"
            "Hertz: 44100 - \tJoint Stereo\nID3 Tag: Yes\nID3v2: Yes\nBad frames: 0\n"
            "Wave embedded: No\n");
  EXPECT_EQ(o.err, "");  // no progress bar when stderr is not a terminal
}

TEST_F(CliTest, FramesListsEveryFrame) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 3) + Frames(0xFFFB9264, 1));
  const Outcome o = Run({"frames", path});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "0 0 417 fffb9064\n1 417 417 fffb9064\n2 834 417 fffb9064\n3 1251 418 fffb9264\n");
}

TEST_F(CliTest, FailuresAndUsage) {
  const std::string zeros = Write("zeros.bin", Bytes(1000, 0));
  Outcome o = Run({"info", zeros});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Can't read File\n");
  o = Run({"info", "--json", zeros});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(nlohmann::json::parse(o.out), nlohmann::json::parse(R"({"result": "Can't read File"})"));
  o = Run({"frames", dir.File("missing.mp3")});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Can't open file\n");
  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {}, {"info"}, {"play", zeros}, {"info", "--bogus", zeros}, {"cut", zeros, "out.mp3"}}) {
    o = Run(usage);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err, "");
  }
  o = Run({"info", std::string(300, 'a')});
  EXPECT_EQ(o.status, 2);
  o = Run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("cut"), std::string::npos);
}

TEST_F(CliTest, CutByFramesAndByTime) {
  const Bytes stream = Frames(0xFFFB9064, 500);  // 13 seconds
  const std::string path = Write("a.mp3", fixture::Id3v2Tag(64) + stream);
  const std::string out = dir.File("out.mp3");
  Outcome o = Run({"cut", path, out, "--begin", "", "--end", "100"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fixture::ReadBytes(out), Bytes(stream.begin(), stream.begin() + 100 * 417));
  o = Run({"cut", path, out, "--begin", "0:01", "--end", "2", "--time"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fixture::ReadBytes(out).size(), (76u - 38) * 417);
  o = Run({"cut", path, out, "--begin", "0059", "--end", "10"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Invalid parameter for cutting\n");
  o = Run({"cut", path, path, "--end", "10"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Can't open file\n");
}

TEST_F(CliTest, ACutOfAnEncoderMadeFileRescansAsItsRange) {
  const std::string out = dir.File("out.mp3");
  ASSERT_EQ(Run({"cut", Sample("vbr_v4_44k.mp3"), out, "--begin", "10", "--end", "110"}).status, 0);
  const Outcome o = Run({"info", "--json", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(nlohmann::json::parse(o.out)["frameCount"], 100);
  EXPECT_EQ(nlohmann::json::parse(o.out)["badFrameCount"], 0);
}

TEST_F(CliTest, CtrlCStopsTheJob) {
  // Zeros are searched byte by byte: this load would take long.
  const std::string path = dir.File("zeros.bin");
  { std::ofstream create(path); }
  ASSERT_EQ(truncate(path.c_str(), 8ll << 30 >> 2), 0);
  const pid_t pid = Spawn({"info", path}, true);
  usleep(200 * 1000);
  kill(pid, SIGINT);
  const Outcome o = Wait(pid);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Canceled\n");
}

}  // namespace
