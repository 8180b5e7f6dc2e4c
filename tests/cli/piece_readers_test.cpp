// Pieces as the readers that go by the header frame read them: mediainfo's duration, eyeD3's time
// and bit rate, mutagen's length and GStreamer's decode (mpegaudioparse ! mpg123audiodec), each
// held to the samples that ffmpeg decodes. The sources are the reference encoder's and ffmpeg's
// (whose LAME extension names "Lavc..."), CBR and VBR, protected and not, MPEG-1 and MPEG-2.
// Skipped where lame or ffmpeg is missing; a reader that is missing is left out.
//
// GStreamer also says "assertion 'size > 0' failed" where a piece's delay covers a whole frame
// (every gapless piece behind its priming frames, every MPEG-2 stream: the reference encoder's own
// files too): its decoder asks for an empty buffer for a frame that gives no samples. Its decode
// is right all the same, so the message is not held against a piece.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/shell_tools.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Source {
  const char* name;
  const char* encode;  // makes source.mp3 of source.wav, in the test's folder
  uint32_t rate;
  uint32_t kbps;       // of every frame, 0 for VBR
};

const Source kSources[] = {
    {"Cbr320", "lame --quiet -b 320 source.wav source.mp3", 44100, 320},
    {"VbrV2", "lame --quiet -V 2 source.wav source.mp3", 44100, 0},
    {"ProtectedCbr192", "lame --quiet -p -b 192 source.wav source.mp3", 44100, 192},
    {"ProtectedVbr", "lame --quiet -p -V 2 source.wav source.mp3", 44100, 0},
    {"ProtectedMpeg2", "lame --quiet -p -b 64 --resample 22.05 source.wav source.mp3", 22050, 64},
    {"LavcCbr128", "ffmpeg -v error -i source.wav -c:a libmp3lame -b:a 128k source.mp3", 44100, 128},
    {"LavcMpeg2", "ffmpeg -v error -i source.wav -ar 22050 -c:a libmp3lame -b:a 64k source.mp3",
     22050, 64},
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.encode; }

uint64_t FfmpegSamples(const std::string& path) {
  return std::stoull(Shell("ffmpeg -v error -i " + Quoted(path) + " -ac 1 -f s16le - | wc -c").out) / 2;
}

// ffprobe's duration of the file, less the start time it shows for the encoder's delay.
double FfprobeSeconds(const std::string& path) {
  const std::string report =
      Shell("ffprobe -v error -show_entries format=duration,start_time -of default=nw=1 " +
            Quoted(path)).out;
  const size_t start = report.find("start_time="), duration = report.find("duration=");
  if (start == std::string::npos || duration == std::string::npos) return -1;
  return std::stod(report.substr(duration + 9)) - std::stod(report.substr(start + 11));
}

uint64_t GstreamerSamples(const std::string& path, const std::string& raw) {
  Shell("gst-launch-1.0 -q filesrc location=" + Quoted(path) +
        " ! mpegaudioparse ! mpg123audiodec ! audioconvert ! audio/x-raw,format=S16LE,channels=1 !"
        " filesink location=" + Quoted(raw));
  return fs::exists(raw) ? fs::file_size(raw) / 2 : 0;
}

// The number behind the first `key` in text from `from` on, and where it ends; false for none.
// (No std::regex: GCC 12 warns of its own code with the sanitizers.)
bool NumberAfter(const std::string& text, const std::string& key, size_t& from, uint64_t& number) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return false;
  from = at + key.size();
  const size_t end = text.find_first_not_of("0123456789", from);
  if (end == from) return false;
  number = std::stoull(text.substr(from, end - from));
  from = end;
  return true;
}

// The audio frames that the piece's header frame states, as the program's info reads them.
uint64_t StatedFrames(const std::string& piece) {
  const std::string json = Shell(Quoted(TRIMMOX_CLI) + " info --json " + Quoted(piece)).out;
  size_t at = json.find("\"vbrHeader\":");
  uint64_t frames = 0;
  EXPECT_TRUE(at != std::string::npos && NumberAfter(json, "\"frames\":", at, frames)) << json;
  return frames;
}

// A Python that has mutagen, or "".
std::string MutagenPython() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (Shell(std::string(python) + " -c 'import mutagen' 2>/dev/null").status == 0) return python;
  }
  return "";
}

class PieceReaders : public testing::TestWithParam<Source> {};

// Each piece of a split into two, fresh and gapless, at a time that is no frame boundary.
TEST_P(PieceReaders, ReadTheLengthThatDecodersGive) {
  const Source& source = GetParam();
  for (const char* tool : {"lame", "ffmpeg"}) {
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";
  }
  const bool mediainfo = Installed("mediainfo");
  const bool eyed3 = Installed("eyeD3");
  const bool gstreamer = Installed("gst-launch-1.0");
  const std::string python = MutagenPython();
  TempDir dir;
  const std::string in = "cd " + Quoted(dir.path()) + " && ";
  ASSERT_EQ(Shell(in + "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=5:sample_rate=44100"
                       " -ac 2 source.wav").status, 0);
  ASSERT_EQ(Shell(in + source.encode).status, 0);

  const double frameSeconds = (source.rate == 44100 ? 1152.0 : 576.0) / source.rate;
  const uint64_t total = FfmpegSamples(dir.File("source.mp3"));
  // The first piece ends at the sample that 2.5 s names on the decoded timeline.
  const auto firstSamples = static_cast<uint64_t>(std::llround(2.5 * source.rate));
  for (const char* mode : {"", "--gapless"}) {
    const std::string folder = dir.File(*mode == 0 ? "fresh" : "gapless");
    const Ran split = Shell(Quoted(TRIMMOX_CLI) + " split " + Quoted(dir.File("source.mp3")) +
                            " --at 2.5 --time " + mode + " --folder " + Quoted(folder));
    ASSERT_EQ(split.status, 0) << split.out;
    for (const char* name : {"source-01.mp3", "source-02.mp3"}) {
      const std::string piece = folder + "/" + name;
      SCOPED_TRACE(piece);
      const uint64_t samples = FfmpegSamples(piece);
      const double seconds = static_cast<double>(samples) / source.rate;
      ASSERT_GT(samples, source.rate);
      if (*mode != 0) {
        // Gapless: exact to the sample, from the source's start and to its end.
        EXPECT_EQ(samples, name[8] == '1' ? firstSamples : total - firstSamples);
      }
      EXPECT_NEAR(FfprobeSeconds(piece), seconds, frameSeconds);

      if (mediainfo) {
        // It counts the frames that the header frame states, their delay and padding in.
        const std::string ms = Shell("mediainfo --Inform='Audio;%Duration%' " + Quoted(piece)).out;
        ASSERT_FALSE(ms.empty() || ms[0] == '\n') << "mediainfo states no duration";
        EXPECT_NEAR(std::stod(ms) / 1000, StatedFrames(piece) * frameSeconds, 0.001) << ms;
      }
      if (eyed3) {
        const std::string report = Shell("eyeD3 --no-color " + Quoted(piece)).out;
        size_t at = 0;
        uint64_t minutes = 0, wholeSeconds = 0;
        ASSERT_TRUE(NumberAfter(report, "Time: ", at, minutes) &&
                    NumberAfter(report, ":", at, wholeSeconds)) << report;
        EXPECT_NEAR(static_cast<double>(minutes * 60 + wholeSeconds), seconds, 1.0) << report;
        // A fresh piece of a CBR source has its frames' bit rate, header frame and all.
        if (source.kbps != 0 && *mode == 0) {
          EXPECT_NE(report.find("[ " + std::to_string(source.kbps) + " kb/s"), std::string::npos)
              << report;
        }
      }
      if (!python.empty()) {
        const std::string length =
            Shell(python + " -c 'import mutagen.mp3,sys; print(mutagen.mp3.MP3(sys.argv[1]).info.length)' " +
                  Quoted(piece)).out;
        EXPECT_NEAR(std::stod(length) * source.rate, static_cast<double>(samples), 1.0) << length;
      }
      if (gstreamer) {
        // The same samples: GStreamer found the header frame and honoured its delay and padding.
        EXPECT_EQ(GstreamerSamples(piece, dir.File("gst.raw")), samples);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, PieceReaders, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<Source>& info) { return info.param.name; });

}  // namespace
