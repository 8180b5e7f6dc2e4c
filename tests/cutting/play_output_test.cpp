// The samples the play job hands its audio output are ffmpeg's decode of the gapless piece of the
// range: the whole file's decode over the range's span, as ffmpeg gives it (it drops the delay
// that the file's LAME extension states and its own 529 samples, as it does for the piece). The
// decoder is the system's: libmpg123 on Linux, the ACM's on Windows (under Wine its built-in one).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/playing_time.h"
#include "jobs/result_texts.h"
#include "tests/support/play_runner.h"
#include "tests/support/recorded_output.h"

namespace {

using fixture::PlayedFile;
using fixture::Samples;

Samples ReadRaw(const std::string& path) {
  Samples samples;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return samples;
  int16_t chunk[4096];
  for (size_t read; (read = std::fread(chunk, sizeof(int16_t), 4096, file)) > 0;) {
    samples.insert(samples.end(), chunk, chunk + read);
  }
  std::fclose(file);
  return samples;
}

TEST(PlayOutput, WhatTheOutputIsHandedIsFfmpegsDecodeOfThePiece) {
#ifndef TRIMMOX_FFMPEG_DECODES
  GTEST_SKIP() << "ffmpeg is not installed: no decodes to compare with";
#else
  const struct {
    const char* file;
    uint32_t begin, end;
    PlayChoice choice;
  } rows[] = {
      {"cbr128_44k_js", 100, 200, PlayChoice::Range},
      {"cbr128_44k_js", 1, 60, PlayChoice::Range},
      {"cbr128_44k_js", 100, 150, PlayChoice::AroundCut},
      {"cbr128_44k_js", 20, 220, PlayChoice::Ends},
      {"vbr_v4_44k", 57, 131, PlayChoice::Range},
      {"mpeg2_22k_32k_mono", 33, 200, PlayChoice::Ends},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.begin) + "-" +
                 std::to_string(row.end) + " choice " + std::to_string(static_cast<int>(row.choice)));
    PlayedFile file(std::string(TRIMMOX_SAMPLES_DIR) + "/" + row.file + ".mp3");
    ASSERT_TRUE(file.scan.ready);
    const Samples ffmpeg = ReadRaw(std::string(TRIMMOX_FFMPEG_DECODES) + "/" + row.file + ".raw");
    ASSERT_FALSE(ffmpeg.empty());
    fixture::PlayRunner runner(file);
    // Windows opens a file for one reader at a time: the job's is the one now.
    CloseFile(file.scan.file);
    runner.Start(row.begin, row.end, row.choice);
    ASSERT_STREQ(runner.Wait().c_str(), kDone);
    const Samples& handed = recorded_output::Samples();
    const uint64_t channels = recorded_output::Channels();
    EXPECT_EQ(recorded_output::SampleRate(), file.format.sampleRate);
    EXPECT_EQ(channels, file.format.channels);

    // ffmpeg's sample 0 is the first that the file's decoders give: raw sample `skipped`.
    const uint64_t skipped = SkippedSamples(file.source.vbr);
    uint64_t from = 0, to = 0;
    file.Span(row.begin, row.end, from, to);
    const uint64_t edge = 2 * uint64_t{file.format.sampleRate};
    std::vector<std::pair<uint64_t, uint64_t>> spans{{from, to}};
    if (row.choice == PlayChoice::AroundCut) spans = {{from - edge, from}, {to, to + edge}};
    if (row.choice == PlayChoice::Ends) spans = {{from, from + edge}, {to - edge, to}};
    Samples expected;
    for (const auto& [a, b] : spans) {
      ASSERT_LE((b - skipped) * channels, ffmpeg.size());
      expected.insert(expected.end(), ffmpeg.begin() + static_cast<ptrdiff_t>((a - skipped) * channels),
                      ffmpeg.begin() + static_cast<ptrdiff_t>((b - skipped) * channels));
    }
    ASSERT_EQ(handed.size(), expected.size());
    uint64_t apart = 0;
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const int difference = std::abs(handed[i] - expected[i]);
      if (difference > fixture::kSameSampleSteps) ++apart;
      worst = std::max(worst, difference);
    }
    // ffmpeg decodes in floating point and rounds: its samples and the system decoder's lie a
    // step or two apart, not more, and on fewer than 1 in 1000.
    EXPECT_LT(apart * 1000, expected.size()) << apart << " samples more than "
                                             << fixture::kSameSampleSteps
                                             << " steps apart, the worst by " << worst;
  }
#endif
}

}  // namespace
