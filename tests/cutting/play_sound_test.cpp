// What the play job makes heard, recorded from a sound server that the test starts with a null
// sink only (its monitor recorded with parec): the range's own decode, from its first sample, as
// long as the range; a stop silences it at once; with no server the job says why.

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
#include "tests/support/sound_server.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::PlayedFile;
using Player = fixture::PlayRunner;
using fixture::Samples;

constexpr const char* kSample = "cbr128_44k_js.mp3";
using fixture::kRate;
using fixture::Recording;
using fixture::SoundServer;

struct PlaySoundTest : testing::Test {
  int argc = 1;
  char name[16] = "play_sound_test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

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
  if (const char* tool = fixture::MissingSoundTool()) GTEST_SKIP() << tool << " is not installed";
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
    fixture::ExpectHeard(recording.Stop(), expected);
  }
}

TEST_F(PlaySoundTest, AStopSilencesTheSoundWithin100Ms) {
  if (const char* tool = fixture::MissingSoundTool()) GTEST_SKIP() << tool << " is not installed";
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
  fixture::Sounding(Samples(recorded.begin() + static_cast<ptrdiff_t>(before / 2), recorded.end()), first, end);
  ASSERT_GT(end, first) << "nothing was heard";
  EXPECT_LE(static_cast<double>(end) - static_cast<double>(askedAt), 0.1 * kRate)
      << "heard until " << end << ", stop asked at " << askedAt;
}

TEST_F(PlaySoundTest, WithoutASoundServerTheJobSaysWhy) {
  TempDir dir;
  fixture::OwnSoundRuntime(dir);  // where no server listens
  PlayedFile file(std::string(TRIMMOX_SAMPLES_DIR) + "/" + kSample);
  Player player(file);
  player.Start(10, 20, PlayChoice::Range);
  const std::string text = player.Wait();
  EXPECT_EQ(text.rfind("No audio output device: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("No audio output device: ").size() + 4) << text;
}

}  // namespace
