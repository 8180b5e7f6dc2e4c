// The levels the scan reads, against the decoded RMS of made sounds of known levels (encoded
// with lame and ffmpeg, decoded with ffmpeg; skipped where they are missing). Layers I and II
// follow the RMS within 3 dB. Layer III follows the loudness of noise at 1.5 dB a step of the
// gain, but from a point that the encoder's choice of steps moves (analysis/frame_level.cpp):
// its levels are held to keep the differences between loudness within 3 dB, and to lie within
// 11 dB of the RMS. A pure tone's Layer III level follows the noise floor around it, not the
// tone, and is not held to anything here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/frame_level.h"
#include "tests/support/scanned_file.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool HaveTools() {
  return std::system("command -v ffmpeg >/dev/null && command -v lame >/dev/null") == 0;
}

// The RMS of the decoded samples in dBFS, as ffmpeg's volumedetect measures it.
double DecodedRms(const std::string& path) {
  const std::string out = Shell("ffmpeg -hide_banner -i '" + path + "' -af volumedetect -f null -");
  const size_t at = out.find("mean_volume: ");
  return at == std::string::npos ? 1000 : std::atof(out.c_str() + at + 13);
}

// The median of the frames' levels, leaving out the first and last few, where encoders ramp.
double MedianLevel(const std::string& path) {
  const fixture::ScannedFile scanned = fixture::ScanFile(path);
  std::vector<float> levels;
  for (size_t i = 3; i + 3 < scanned.levels.size(); ++i) {
    if (scanned.levels[i] > kLevelSilence) levels.push_back(LevelDecibels(scanned.levels[i]));
  }
  if (levels.empty()) return -1000;
  std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
  return levels[levels.size() / 2];
}

struct Encoding {
  const char* what;
  const char* command;  // {in} and {out}: the WAVE file and the encoded one
};

// A sine of 997 Hz at the peak level, or pink noise of the amplitude, 4 s, stereo at 44.1 kHz.
std::string Sound(const TempDir& dir, bool noise, int decibels) {
  const std::string path = dir.File((noise ? "noise" : "sine") + std::to_string(-decibels) + ".wav");
  const std::string amplitude = std::to_string(std::pow(10.0, decibels / 20.0));
  const std::string source = noise ? "anoisesrc=c=pink:d=4:r=44100:a=" + amplitude
                                   : "aevalsrc=" + amplitude + "*sin(2*PI*997*t):s=44100:d=4";
  Shell("ffmpeg -v error -y -f lavfi -i '" + source + "' -ac 2 '" + path + "'");
  return path;
}

std::string Encoded(const TempDir& dir, const std::string& wave, const Encoding& encoding, int n) {
  const std::string out = dir.File("encoded" + std::to_string(n) + ".mp3");
  std::string command = encoding.command;
  command.replace(command.find("{in}"), 4, "'" + wave + "'");
  command.replace(command.find("{out}"), 5, "'" + out + "'");
  Shell(command);
  return out;
}

TEST(LevelCalibration, Layer2FollowsTheDecodedRms) {
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg and lame";
  TempDir dir;
  const std::vector<Encoding> encodings = {
      {"MPEG-1 Layer II 192 kbit/s stereo", "ffmpeg -v error -y -i {in} -c:a mp2 -b:a 192k -f mp2 {out}"},
      {"MPEG-1 Layer II 64 kbit/s mono, 48 kHz",
       "ffmpeg -v error -y -i {in} -ac 1 -ar 48000 -c:a mp2 -b:a 64k -f mp2 {out}"},
  };
  int n = 0;
  for (const bool noise : {false, true}) {
    for (const int decibels : {-6, -20, -40, -60}) {
      const std::string wave = Sound(dir, noise, decibels);
      for (const Encoding& encoding : encodings) {
        const std::string path = Encoded(dir, wave, encoding, n++);
        EXPECT_NEAR(MedianLevel(path), DecodedRms(path), 3.0)
            << encoding.what << (noise ? ", pink noise " : ", sine ") << decibels << " dB";
      }
    }
  }
}

TEST(LevelCalibration, Layer3FollowsTheLoudnessOfNoise) {
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg and lame";
  TempDir dir;
  const std::vector<Encoding> encodings = {
      {"MPEG-1 Layer III 128 kbit/s", "lame --quiet -b 128 {in} {out}"},
      {"MPEG-1 Layer III VBR -V 2", "lame --quiet -V 2 {in} {out}"},
      {"MPEG-2 Layer III 64 kbit/s mono", "lame --quiet -a --resample 22.05 -b 64 {in} {out}"},
      {"MPEG-2.5 Layer III 32 kbit/s mono", "lame --quiet -a --resample 11.025 -b 32 {in} {out}"},
  };
  const std::vector<int> loudness = {-10, -20, -40};
  std::vector<std::string> waves;
  for (const int decibels : loudness) waves.push_back(Sound(dir, true, decibels));
  int n = 0;
  for (const Encoding& encoding : encodings) {
    std::vector<double> offsets;  // our level less the decoded RMS
    for (size_t i = 0; i < loudness.size(); ++i) {
      const std::string path = Encoded(dir, waves[i], encoding, n++);
      offsets.push_back(MedianLevel(path) - DecodedRms(path));
      EXPECT_LE(std::abs(offsets.back()), 11.0) << encoding.what << ", " << loudness[i] << " dB";
    }
    const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
    EXPECT_LE(*most - *least, 3.0) << encoding.what;
  }
}

}  // namespace
