// A made album, as the field's encoders make it, read by its levels: quiet finds exactly its
// pauses, split --quiet plans one piece a track, the levels follow the loudness that ffmpeg
// decodes, and the CUE sheet written of the plan reads back to the same pieces, byte for byte.
// The album: three tracks of noise and tones with fades, a pause of digital silence and one of
// -62 dB noise between them, and a -43 dB passage inside the second track, which is no pause.
// Skipped where lame or ffmpeg is missing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_tools.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 28;
// The pauses: silence from 6 s to 9 s, -62 dB noise from 19 s to 22 s; each track fades into and
// out of them alike, so that their middles stay where the pauses' are.
constexpr double kPauseMiddles[] = {7.5, 20.5};
constexpr double kPauseBounds[][2] = {{6, 9}, {19, 22}};

struct Source {
  const char* name;
  const char* encode;  // makes album.mp3 of album.wav, in the test's folder
  uint32_t samplesPerFrame, rate;
  const char* tool;
};

const Source kSources[] = {
    {"Mpeg1Layer3Vbr", "lame --quiet -V 2 album.wav album.mp3", 1152, 44100, "lame"},
    {"Mpeg2Layer3", "lame --quiet -b 64 --resample 22.05 album.wav album.mp3", 576, 22050, "lame"},
    {"Mpeg1Layer2", "ffmpeg -v error -i album.wav -c:a mp2 -b:a 192k -f mp2 album.mp3", 1152, 44100,
     "ffmpeg"},
    // Settings whose levels lie furthest from the decoded RMS, one way or the other
    // (analysis/frame_level.cpp), and stereo coded as mid and side.
    {"Mpeg1Layer3Cbr128", "lame --quiet -b 128 album.wav album.mp3", 1152, 44100, "lame"},
    {"Mpeg1Layer3Cbr320", "lame --quiet -b 320 album.wav album.mp3", 1152, 44100, "lame"},
    {"Mpeg1Layer3VbrLow", "lame --quiet -V 5 album.wav album.mp3", 1152, 44100, "lame"},
    {"Mpeg1Layer3Stereo",
     "ffmpeg -v error -i album.wav -ac 2 -c:a libmp3lame -b:a 128k album.mp3", 1152, 44100, "ffmpeg"},
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.encode; }

// White noise of this RMS level (uniform in [-a, a] has an RMS of a / sqrt 3).
double NoiseAmplitude(double decibels) { return std::pow(10.0, decibels / 20) * std::sqrt(3.0); }

// The album's sample at time t, in [-1, 1]; noise from a fixed generator, so every run is alike.
double AlbumSample(double t, uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  const double noise = (seed >> 8) / double(1 << 24) * 2 - 1;  // uniform in [-1, 1)
  const struct {
    double begin, end, fadeIn, fadeOut, tone;
  } tracks[] = {{0, 6, 0.3, 1, 220}, {9, 19, 1, 1, 330}, {22, 28, 1, 0.3, 440}};
  if (t >= 12 && t < 15) return NoiseAmplitude(-43) * noise;  // the quiet passage
  if (t >= 19 && t < 22) return NoiseAmplitude(-62) * noise;
  for (const auto& track : tracks) {
    if (t < track.begin || t >= track.end) continue;
    const double fade = std::min({1.0, (t - track.begin) / track.fadeIn, (track.end - t) / track.fadeOut});
    const double swell = 0.55 + 0.45 * std::sin(2 * M_PI * 0.23 * t);  // some 20 dB of movement
    return fade * swell * (0.25 * noise + 0.1 * std::sin(2 * M_PI * track.tone * t));
  }
  return 0;  // the pause of digital silence
}

void WriteAlbum(const std::string& path) {
  const auto count = static_cast<uint32_t>(kSeconds * kRate);
  std::string data;
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < count; ++i) {
    const auto value = static_cast<int16_t>(std::lround(AlbumSample(double(i) / kRate, seed) * 32767));
    data += static_cast<char>(value & 0xFF);
    data += static_cast<char>(value >> 8 & 0xFF);
  }
  const auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  };
  const std::string wav = "RIFF" + le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " +
                          le(16, 4) + le(1, 2) + le(1, 2) + le(kRate, 4) + le(kRate * 2, 4) +
                          le(2, 2) + le(16, 2) + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  std::ofstream(path, std::ios::binary) << wav;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// The decoded samples, mono, at the stream's own rate.
std::vector<int16_t> Decoded(const std::string& path, const std::string& raw) {
  Shell("ffmpeg -v error -y -i " + Quoted(path) + " -ac 1 -f s16le " + Quoted(raw));
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | bytes[2 * i + 1] << 8);
  }
  return samples;
}

double Pearson(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

// Each line of JSON Lines without its "path", which a plan by a CUE sheet names otherwise.
std::vector<nlohmann::json> Pieces(const std::string& text) {
  std::vector<nlohmann::json> pieces = JsonLines(text);
  for (nlohmann::json& piece : pieces) piece.erase("path");
  return pieces;
}

class AlbumPauses : public testing::TestWithParam<Source> {
 protected:
  TempDir dir;
  std::string album;

  void SetUp() override {
    for (const char* tool : {"ffmpeg", GetParam().tool}) {
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";
    }
    WriteAlbum(dir.File("album.wav"));
    ASSERT_EQ(Shell("cd " + Quoted(dir.path()) + " && " + GetParam().encode).status, 0);
    album = dir.File("album.mp3");
  }

  Ran Cli(const std::string& args) {
    return Shell("cd " + Quoted(dir.path()) + " && " + Quoted(TRIMMOX_CLI) + " " + args + " 2>&1");
  }

  double FrameMs() const { return 1000.0 * GetParam().samplesPerFrame / GetParam().rate; }
};

TEST_P(AlbumPauses, QuietListsExactlyThePauses) {
  const Ran quiet = Cli("quiet album.mp3 --json");
  ASSERT_EQ(quiet.status, 0) << quiet.out;
  const std::vector<nlohmann::json> pauses = JsonLines(quiet.out);
  ASSERT_EQ(pauses.size(), 2u) << quiet.out;
  for (size_t i = 0; i < pauses.size(); ++i) {
    EXPECT_NEAR(pauses[i]["middleMs"].get<double>(), 1000 * kPauseMiddles[i], 2 * FrameMs()) << quiet.out;
  }
}

TEST_P(AlbumPauses, SplitPlansOnePieceATrack) {
  const Ran plan = Cli("split album.mp3 --quiet --dry-run --json");
  ASSERT_EQ(plan.status, 0) << plan.out;
  const std::vector<nlohmann::json> pieces = JsonLines(plan.out.substr(plan.out.find('{')));
  ASSERT_EQ(pieces.size(), 3u) << plan.out;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const double start = pieces[i]["startMs"].get<double>() / 1000;
    EXPECT_GT(start, kPauseBounds[i - 1][0]) << plan.out;
    EXPECT_LT(start, kPauseBounds[i - 1][1]) << plan.out;
  }
}

// Each half second's level against the RMS of its decoded samples, in dB, over the steps louder
// than -70 dB.
TEST_P(AlbumPauses, LevelsFollowTheDecodedLoudness) {
  const Ran levels = Cli("levels album.mp3 --step 0.5 --json");
  ASSERT_EQ(levels.status, 0) << levels.out;
  const std::vector<int16_t> samples = Decoded(album, dir.File("album.raw"));
  const uint32_t step = GetParam().rate / 2;
  std::vector<double> level, rms;
  for (const nlohmann::json& line : JsonLines(levels.out)) {
    if (line["db"].is_null() || line["db"].get<double>() <= -70) continue;
    const size_t begin = line["startMs"].get<size_t>() * GetParam().rate / 1000;
    if (begin + step > samples.size()) continue;
    double sum = 0;
    for (size_t i = begin; i < begin + step; ++i) sum += double(samples[i]) * samples[i];
    level.push_back(line["db"].get<double>());
    rms.push_back(10 * std::log10(sum / step / (32768.0 * 32768.0) + 1e-20));
  }
  ASSERT_GT(level.size(), 30u);
  EXPECT_GE(Pearson(level, rms), 0.9);
}

// The sheet of the plan, read back with --cue, makes the same plan, and the same pieces to the
// byte, gapless as well.
TEST_P(AlbumPauses, TheWrittenSheetSplitsAsThePlanDoes) {
  const Ran written = Cli("split album.mp3 --quiet --dry-run --json --write-cue album.cue");
  ASSERT_EQ(written.status, 0) << written.out;
  const Ran read = Cli("split album.mp3 --cue album.cue --dry-run --json");
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(Pieces(read.out.substr(read.out.find('{'))), Pieces(written.out.substr(written.out.find('{'))));
  const std::string gapless = std::string(GetParam().tool) == "lame" ? " --gapless" : "";  // Layer III
  ASSERT_EQ(Cli("split album.mp3 --quiet --write-cue again.cue --name '{n:02}.out' --folder a" +
                gapless).status, 0);
  ASSERT_EQ(Cli("split album.mp3 --cue album.cue --name '{n:02}.out' --folder b" + gapless).status, 0);
  const size_t planned = JsonLines(written.out.substr(written.out.find('{'))).size();
  for (size_t n = 1; n <= planned + 1; ++n) {  // and no piece more
    const std::string piece = (n < 10 ? "0" : "") + std::to_string(n) + ".out";
    ASSERT_EQ(fs::exists(dir.File("a/" + piece)), n <= planned) << piece;
    ASSERT_EQ(fs::exists(dir.File("b/" + piece)), n <= planned) << piece;
    if (n > planned) break;
    const Ran same = Shell("cmp " + Quoted(dir.File("a/" + piece)) + " " + Quoted(dir.File("b/" + piece)));
    EXPECT_EQ(same.status, 0) << piece << ": " << same.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, AlbumPauses, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<Source>& info) { return info.param.name; });

}  // namespace
