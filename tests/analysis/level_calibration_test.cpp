// The levels the scan reads, against the decoded RMS of made sounds of known levels (encoded
// with lame and ffmpeg, decoded with ffmpeg; skipped where they are missing). Layers I and II
// follow the RMS within 3 dB. Layer III follows it from a point that the encoder's choices move
// (analysis/frame_level.cpp): each row holds the bound measured for its encoder and sound, 3 dB
// where the mapping meets it; the quiet side stays apart (silence, a -62 dB noise floor, a
// -43 dB passage), and half-second steps of music-like sound follow the decoded RMS.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/frame_header.h"
#include "analysis/frame_level.h"
#include "tests/support/frame_writer.h"
#include "tests/support/scanned_file.h"
#include "tests/support/shell_tools.h"
#include "tests/support/temp_dir.h"

namespace {

bool HaveTools() { return Installed("ffmpeg") && Installed("lame"); }

// The RMS of the decoded samples in dBFS, as ffmpeg's volumedetect measures it.
double DecodedRms(const std::string& path) {
  const std::string out = Shell("ffmpeg -hide_banner -i " + Quoted(path) + " -af volumedetect -f null -").out;
  const size_t at = out.find("mean_volume: ");
  return at == std::string::npos ? 1000 : std::atof(out.c_str() + at + 13);
}

// The frames' levels in dBFS, leaving out the first and last few, where encoders ramp, and
// silence; NaN for an unknown level.
std::vector<double> InnerLevels(const std::string& path) {
  const fixture::ScannedFile scanned = fixture::ScanFile(path);
  std::vector<double> levels;
  for (size_t i = 3; i + 3 < scanned.levels.size(); ++i) {
    const uint8_t level = scanned.levels[i];
    if (level != kLevelSilence) levels.push_back(level == kLevelUnknown ? NAN : LevelDecibels(level));
  }
  return levels;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1000;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct Encoding {
  const char* what;
  const char* command;  // {in} and {out}: the WAVE file and the encoded one
};

// The encoders and settings that the mapping was measured on.
const std::vector<Encoding> kLayer3 = {
    {"lame 128 kbit/s", "lame --quiet -b 128 {in} {out}"},
    {"lame 320 kbit/s", "lame --quiet -b 320 {in} {out}"},
    {"lame -V 2", "lame --quiet -V 2 {in} {out}"},
    {"lame -V 5", "lame --quiet -V 5 {in} {out}"},
    {"lame MPEG-2 22.05 kHz", "lame --quiet --resample 22.05 -b 64 {in} {out}"},
    {"lame MPEG-2 24 kHz", "lame --quiet --resample 24 -b 48 {in} {out}"},
    {"lame MPEG-2.5 11.025 kHz", "lame --quiet --resample 11.025 -b 32 {in} {out}"},
    {"lame MPEG-2.5 8 kHz", "lame --quiet --resample 8 -b 16 {in} {out}"},
    {"ffmpeg 192 kbit/s", "ffmpeg -v error -y -i {in} -c:a libmp3lame -b:a 192k {out}"},
    {"ffmpeg -q:a 4", "ffmpeg -v error -y -i {in} -c:a libmp3lame -q:a 4 {out}"},
};

// A made sound, stereo at 44.1 kHz, from one of ffmpeg's sources (the same in both channels when
// it has one).
std::string Made(const TempDir& dir, const std::string& name, const std::string& source) {
  const std::string path = dir.File(name + ".wav");
  Shell("ffmpeg -v error -y -f lavfi -i " + Quoted(source) + " -ac 2 -ar 44100 " + Quoted(path));
  return path;
}

std::string Amplitude(double decibels) { return std::to_string(std::pow(10.0, decibels / 20.0)); }

// A made sound brought to that RMS: ffmpeg's noise and the melody below have no RMS of their own
// to ask for.
std::string MadeAt(const TempDir& dir, const std::string& name, const std::string& source,
                   int decibels) {
  const double gain = decibels - DecodedRms(Made(dir, name, source));
  return Made(dir, name, source + ",volume=" + std::to_string(gain) + "dB");
}

// Noise (pink or white) of that RMS, 4 s, each channel its own: a noise floor of both the same
// would be coded as one channel, which the encoders quantize otherwise (frame_level.cpp).
std::string Noise(const TempDir& dir, const char* color, int decibels) {
  const std::string source = std::string("anoisesrc=c=") + color + ":d=4:r=44100:seed=";
  return MadeAt(dir, std::string(color) + std::to_string(-decibels),
                source + "1[a];" + source + "2[b];[a][b]amerge=inputs=2", decibels);
}
// A sine of that peak level, 4 s, the same in both channels.
std::string Sine(const TempDir& dir, int hertz, int decibels) {
  return Made(dir, "sine" + std::to_string(hertz) + "_" + std::to_string(-decibels),
              "aevalsrc=" + Amplitude(decibels) + "*sin(2*PI*" + std::to_string(hertz) +
                  "*t):s=44100:d=4");
}

// Music-like sound of duration seconds: a melody of notes a third of a second long, each a tone
// with three harmonics, over a little white noise, at a loudness in dB, as near as the envelope
// expression of t says (commas escaped from ffmpeg's filter syntax).
std::string MusicSource(const std::string& envelope, int seconds) {
  const std::string note = "110*exp(log(2)*(floor(t*3)*7-24*floor(floor(t*3)*7/24))/12)";
  const std::string tone = "(sin(2*PI*" + note + "*t)+0.5*sin(4*PI*" + note + "*t)+0.25*sin(6*PI*" +
                           note + "*t)+0.125*sin(8*PI*" + note + "*t))";
  return "aevalsrc=0.6*(" + tone + "+0.1*(2*random(0)-1))*exp((" + envelope +
         ")*log(10)/20):s=44100:d=" + std::to_string(seconds);
}

std::string Encoded(const TempDir& dir, const std::string& wave, const Encoding& encoding) {
  static int made = 0;
  const std::string out = dir.File("encoded" + std::to_string(made++) + ".mp3");
  std::string command = encoding.command;
  command.replace(command.find("{in}"), 4, Quoted(wave));
  command.replace(command.find("{out}"), 5, Quoted(out));
  Shell(command);
  return out;
}

// A file's median level less its decoded RMS.
double Offset(const std::string& path) { return Median(InnerLevels(path)) - DecodedRms(path); }

TEST(LevelCalibration, Layer2FollowsTheDecodedRms) {
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg and lame";
  TempDir dir;
  const std::vector<Encoding> encodings = {
      {"MPEG-1 Layer II 192 kbit/s stereo", "ffmpeg -v error -y -i {in} -c:a mp2 -b:a 192k -f mp2 {out}"},
      {"MPEG-1 Layer II 64 kbit/s mono, 48 kHz",
       "ffmpeg -v error -y -i {in} -ac 1 -ar 48000 -c:a mp2 -b:a 64k -f mp2 {out}"},
  };
  for (const int decibels : {-6, -20, -40, -60}) {
    for (const bool noise : {false, true}) {
      const std::string wave = noise ? Noise(dir, "pink", decibels) : Sine(dir, 997, decibels);
      for (const Encoding& encoding : encodings) {
        EXPECT_NEAR(Offset(Encoded(dir, wave, encoding)), 0, 3.0)
            << encoding.what << (noise ? ", pink noise " : ", sine ") << decibels << " dB";
      }
    }
  }
}

// Steady sounds: for each encoding, how far a file's median level may lie from its decoded RMS
// (in dB, for pink noise, white noise and sines): 3 where the mapping meets it, elsewhere the
// measured distance with a decibel or so to spare.
TEST(LevelCalibration, Layer3SteadySoundsWithinTheMeasuredBounds) {
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg and lame";
  struct Row {
    Encoding encoding;
    double pink, white, sine;
  };
  const std::vector<Row> rows = {
      {kLayer3[0], 7, 7, 12.5}, {kLayer3[1], 3, 3, 3},    {kLayer3[2], 5.5, 8, 8},
      {kLayer3[3], 6.5, 12, 6.5}, {kLayer3[4], 5, 3, 11.5}, {kLayer3[5], 8.5, 4.5, 7.5},
      {kLayer3[6], 6, 3, 5},    {kLayer3[7], 9.5, 10.5, 3}, {kLayer3[8], 6, 6, 3},
      {kLayer3[9], 6, 12, 9.5},
  };
  TempDir dir;
  struct Sound {
    std::string what, wave;
    double Row::*bound;
  };
  std::vector<Sound> sounds;
  for (const int decibels : {-20, -50}) {
    sounds.push_back({"pink noise " + std::to_string(decibels), Noise(dir, "pink", decibels), &Row::pink});
    sounds.push_back({"white noise " + std::to_string(decibels), Noise(dir, "white", decibels), &Row::white});
  }
  sounds.push_back({"sine of 440 Hz -20", Sine(dir, 440, -20), &Row::sine});
  sounds.push_back({"sine of 3 kHz -50", Sine(dir, 3000, -50), &Row::sine});
  for (const Row& row : rows) {
    for (const Sound& sound : sounds) {
      EXPECT_NEAR(Offset(Encoded(dir, sound.wave, row.encoding)), 0, row.*sound.bound)
          << row.encoding.what << ", " << sound.what;
    }
  }
}

// What finding pauses rests on, for every encoding: digital silence reads as silence, a noise
// floor of -62 dB reads below -50 dB, and a passage of music at -43 dB reads above that floor (by
// more than 4 dB: the least measured, 5 dB, is under -V 2 and -V 5, whose tones read low and
// whose noise reads high).
TEST(LevelCalibration, Layer3QuietSoundsStayApart) {
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg and lame";
  TempDir dir;
  const std::string silence = Made(dir, "silence", "anullsrc=r=44100:cl=stereo:d=4");
  const std::string floor = Noise(dir, "pink", -62);
  const std::string passage = MadeAt(dir, "passage", MusicSource("0", 4), -43);
  for (const Encoding& encoding : kLayer3) {
    const fixture::ScannedFile scanned = fixture::ScanFile(Encoded(dir, silence, encoding));
    ASSERT_GT(scanned.levels.size(), 10u) << encoding.what;
    for (size_t i = 1; i < scanned.levels.size(); ++i) {
      EXPECT_EQ(scanned.levels[i], kLevelSilence) << encoding.what << ", frame " << i;
    }
    const double noise = Median(InnerLevels(Encoded(dir, floor, encoding)));
    const double music = Median(InnerLevels(Encoded(dir, passage, encoding)));
    EXPECT_LT(noise, -50) << encoding.what;
    EXPECT_GT(music - noise, 4) << encoding.what << ": " << music << " dB against " << noise;
  }
}

// The decoded RMS of each half second, in dB.
std::vector<double> HalfSecondRms(const TempDir& dir, const std::string& path, uint32_t sampleRate) {
  const std::string raw = dir.File("decoded.raw");
  Shell("ffmpeg -v error -y -i " + Quoted(path) + " -f s16le -ac 1 " + Quoted(raw));
  const std::vector<uint8_t> bytes = fixture::ReadBytes(raw);
  const size_t step = sampleRate / 2;
  std::vector<double> steps;
  for (size_t at = 0; 2 * (at + step) <= bytes.size(); at += step) {
    double sum = 0;
    for (size_t i = at; i < at + step; ++i) {
      const auto sample = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
      sum += static_cast<double>(sample) * sample;
    }
    steps.push_back(10 * std::log10(sum / step / (32768.0 * 32768.0) + 1e-30));
  }
  return steps;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= a.size(), mb /= b.size();
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

// Music-like sound whose loudness steps and fades between -10 and -65 dB: the loudest level of
// each half second against its decoded RMS, over the steps louder than -70 dB, correlate at
// r >= 0.9 for most encodings, and at the measured bound less a little for the variable rates
// whose scalefactors move most from frame to frame (-V 2 at 0.87, -q:a 4 at 0.83).
TEST(LevelCalibration, Layer3FollowsMusic) {
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg and lame";
  TempDir dir;
  // Four seconds at -15 dB, a fade to -60 over six, four at -40, a fade up to -10 over four, two
  // at -65 and four at -25.
  const std::string envelope =
      "if(lt(t\\,4)\\,-15\\,if(lt(t\\,10)\\,-15-7.5*(t-4)\\,if(lt(t\\,14)\\,-40\\,"
      "if(lt(t\\,18)\\,-40+7.5*(t-14)\\,if(lt(t\\,20)\\,-65\\,-25)))))";
  const std::string wave = Made(dir, "music", MusicSource(envelope, 24));
  // The least correlation of each of kLayer3's encodings.
  const std::vector<double> bounds = {0.9, 0.9, 0.84, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.8};
  ASSERT_EQ(bounds.size(), kLayer3.size());
  for (size_t e = 0; e < kLayer3.size(); ++e) {
    const Encoding& encoding = kLayer3[e];
    const std::string path = Encoded(dir, wave, encoding);
    const fixture::ScannedFile scanned = fixture::ScanFile(path);
    ASSERT_FALSE(scanned.table.empty()) << encoding.what;
    FrameHeader header{};
    DecodeFrameHeader(header, scanned.table[0].rawHeader);
    ASSERT_TRUE(ValidateFrameHeader(header)) << encoding.what;
    const uint32_t rate = static_cast<uint32_t>(header.sampleRate);
    const std::vector<double> rms = HalfSecondRms(dir, path, rate);
    // The loudest known level of the frames that start in each half second, behind the header
    // frame (lame's Info frame) that holds no audio.
    const uint32_t perFrame = SamplesPerFrame(header);
    std::vector<double> got, want;
    for (size_t step = 0; step < rms.size(); ++step) {
      double loudest = -1000;
      for (size_t i = 1; i < scanned.levels.size(); ++i) {
        const uint64_t start = (i - 1) * uint64_t{perFrame};
        if (start / (rate / 2) != step || scanned.levels[i] <= kLevelSilence) continue;
        loudest = std::max<double>(loudest, LevelDecibels(scanned.levels[i]));
      }
      if (rms[step] > -70 && loudest > -1000) got.push_back(loudest), want.push_back(rms[step]);
    }
    ASSERT_GT(got.size(), 30u) << encoding.what;
    EXPECT_GE(Correlation(got, want), bounds[e]) << encoding.what;
  }
}

}  // namespace
