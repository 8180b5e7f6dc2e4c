// Pieces that players understand, judged by the field's own tools: a fresh header frame (cut
// --fresh-header, split) that mp3val takes without a warning and mpg123 without a mismatch, whose
// stated length is the length that ffmpeg and mpg123 decode; a split whose pieces hold the
// source's audio frames byte for byte. Skipped where the tools are not installed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/frame_header.h"
#include "analysis/vbr_header.h"
#include "tests/support/frame_writer.h"
#include "tests/support/shell_tools.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::operator+;

constexpr uint32_t kDecoderDelay = 529;

std::string Cli(const std::string& args) { return Shell(Quoted(TRIMMOX_CLI) + " " + args).out; }

// What --json prints: an object a line.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    objects.push_back(nlohmann::json::parse(text.substr(at, end - at)));
  }
  return objects;
}

// Samples per channel that a decoder gives.
uint64_t FfmpegSamples(const std::string& path) {
  return std::stoull(Shell("ffmpeg -v error -i " + Quoted(path) + " -ac 1 -f s16le - | wc -c").out) / 2;
}
uint64_t Mpg123Samples(const std::string& path) {
  return std::stoull(Shell("mpg123 -q -m -s " + Quoted(path) + " 2>/dev/null | wc -c").out) / 2;
}

// What the piece's header frame states, read back: its audio frames, their samples each, the
// delay and padding.
struct Stated {
  uint32_t frames, samplesPerFrame, delay, padding;
  bool headerFrame;
};

Stated StatedBy(const Bytes& piece, size_t tagLength) {
  Stated stated{};
  const uint8_t* frame = piece.data() + tagLength;
  const VbrHeader vbr = ParseVbrHeader(frame, static_cast<uint32_t>(piece.size() - tagLength));
  FrameHeader header{};
  DecodeFrameHeader(header, frame);
  EXPECT_TRUE(ValidateFrameHeader(header));
  stated.samplesPerFrame = SamplesPerFrame(header);
  stated.headerFrame = vbr.kind == VbrHeader::Info || vbr.kind == VbrHeader::Xing;
  stated.frames = vbr.frames;
  if (vbr.lameOffset != 0) {
    const uint8_t* at = vbr.lameExtension + 21;
    stated.delay = static_cast<uint32_t>(at[0]) << 4 | at[1] >> 4;
    stated.padding = (at[1] & 0x0Fu) << 8 | at[2];
  }
  return stated;
}

// The acceptance of one piece: the tools' word on it, and the decoded length that its header
// frame states.
void ExpectPlayersUnderstand(const std::string& path, uint32_t audioFrames, size_t tagLength = 0) {
  SCOPED_TRACE(path);
  const Bytes piece = fixture::ReadBytes(path);
  const Stated stated = StatedBy(piece, tagLength);
  ASSERT_TRUE(stated.headerFrame);
  EXPECT_EQ(stated.frames, audioFrames);
  // mp3val's one warning for a file without tags is about the tags, not the stream; it says each
  // warning on a line of its own, before the tags' one.
  const std::string report = Shell("mp3val " + Quoted(path)).out;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WARNING")) {
      EXPECT_NE(line.find("No supported tags in the file"), std::string::npos) << report;
    }
  }
  const std::string told = Shell("mpg123 -t " + Quoted(path)).out;
  EXPECT_EQ(told.find("ismatch"), std::string::npos) << told;
  const uint64_t decoded = uint64_t{audioFrames} * stated.samplesPerFrame - stated.delay -
                           std::max(stated.padding, kDecoderDelay);
  EXPECT_EQ(FfmpegSamples(path), decoded);
  EXPECT_EQ(Mpg123Samples(path), decoded);
}

class PieceTest : public testing::Test {
 protected:
  TempDir dir;

  void SetUp() override {
    for (const char* tool : {"ffmpeg", "mpg123", "mp3val"}) {
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";
    }
  }

  std::string Sample(const char* name) { return std::string(TRIMMOX_SAMPLES_DIR) + "/" + name; }

  // Frames of silence: each a valid frame whose side information and audio data are zero.
  std::string Made(const char* name, uint32_t header, uint32_t count) {
    const std::string path = dir.File(name);
    fixture::WriteBytes(path, fixture::Frames(header, count));
    return path;
  }
};

// Every kind of stream, cut at its start, in its middle and to its end: each piece is understood,
// the source's delay kept where the piece starts at its first audio frame, its padding where it
// ends at the last.
TEST_F(PieceTest, AFreshHeaderIsUnderstoodInEveryVersionAndChannelMode) {
  struct Source {
    std::string path;
    uint32_t firstAudio, frames;
  };
  const std::vector<Source> sources = {
      {Sample("cbr128_44k_js.mp3"), 1, 232},
      {Sample("vbr_v4_44k.mp3"), 1, 232},
      {Sample("mpeg25_8k_24k.mp3"), 1, 87},
      {Sample("mpeg2_22k_32k_mono.mp3"), 0, 232},
      {Made("mpeg1-stereo.mp3", 0xFFFB9004, 120), 0, 120},
      {Made("mpeg1-dual.mp3", 0xFFFB9084, 120), 0, 120},
      {Made("mpeg1-mono.mp3", 0xFFFB90C4, 120), 0, 120},
      {Made("mpeg2-joint.mp3", 0xFFF38044, 120), 0, 120},
      {Made("mpeg25-stereo.mp3", 0xFFE38004, 120), 0, 120},
      {Made("mpeg25-mono.mp3", 0xFFE388C4, 120), 0, 120},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.path);
    const uint32_t middle = source.frames / 2;
    for (const auto& [begin, end] : {std::pair{0u, source.frames}, std::pair{10u, middle},
                                     std::pair{middle, source.frames}}) {
      const std::string piece = dir.File("piece.mp3");
      const std::string said = Cli("cut " + Quoted(source.path) + " " + Quoted(piece) + " --begin " +
                                   std::to_string(begin) + " --end " + std::to_string(end) +
                                   " --fresh-header");
      ASSERT_NE(said.find("behind a header frame"), std::string::npos) << said;
      ExpectPlayersUnderstand(piece, end - std::max(begin, source.firstAudio));
      // trimmox-cli reads the piece's header with its own counts.
      const auto info = nlohmann::json::parse(Cli("info --json " + Quoted(piece)));
      EXPECT_EQ(info["vbrHeader"]["frames"], end - std::max(begin, source.firstAudio));
      EXPECT_EQ(info["vbrHeader"]["bytes"], fs::file_size(piece));
    }
  }
}

// A whole file cut with a fresh header decodes to exactly what the source decodes to.
TEST_F(PieceTest, TheWholeFileWithAFreshHeaderDecodesAsTheSource) {
  const std::string piece = dir.File("whole.mp3");
  Cli("cut " + Quoted(Sample("vbr_v4_44k.mp3")) + " " + Quoted(piece) + " --end 232 --fresh-header");
  const auto decoded = [](const std::string& path) {
    return Shell("ffmpeg -v error -i " + Quoted(path) + " -f s16le - | md5sum").out;
  };
  EXPECT_EQ(decoded(Sample("vbr_v4_44k.mp3")), decoded(piece));
}

// Ten minutes of pink noise and a tone, made by the reference encoder.
bool MakeTenMinutes(const std::string& path) {
  return Shell("ffmpeg -v error -f lavfi -i 'anoisesrc=duration=600:color=pink:amplitude=0.3' "
               "-f lavfi -i 'sine=frequency=330:duration=600' -filter_complex amix=inputs=2 "
               "-ac 2 -ar 44100 -f wav - | lame --quiet -V 4 - " + Quoted(path))
             .status == 0;
}

// What a decoder gives, 16-bit samples as bytes: ffmpeg told the format, since it does not
// recognise every stream of a few frames by itself.
std::string Decoded(const std::string& decoder, const std::string& path) {
  return Shell(decoder == "ffmpeg" ? "ffmpeg -v error -f mp3 -i " + Quoted(path) + " -f s16le -"
                                   : "mpg123 -q -s " + Quoted(path) + " 2>/dev/null").out;
}

// The samples that differ between two decodes, and by how much at most.
struct Difference {
  size_t samples;
  int largest;
};

Difference Compare(const std::string& a, const std::string& b) {
  Difference difference{a.size() == b.size() ? 0u : SIZE_MAX, 0};
  for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
    const auto x = static_cast<int16_t>(static_cast<uint8_t>(a[i]) | static_cast<uint8_t>(a[i + 1]) << 8);
    const auto y = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
    if (x == y) continue;
    if (difference.samples != SIZE_MAX) ++difference.samples;
    difference.largest = std::max(difference.largest, std::abs(x - y));
  }
  return difference;
}

// Ten parts of a ten-minute file made by the reference encoder: each piece is understood, their
// audio frames joined are the source's byte for byte, and the parts last alike to a frame.
TEST_F(PieceTest, TenPartsOfTenMinutesHoldTheSourcesFramesByteForByte) {
  if (!Installed("lame")) GTEST_SKIP() << "lame is not installed (scripts/bootstrap installs it)";
  const std::string source = dir.File("ten minutes.mp3");
  ASSERT_TRUE(MakeTenMinutes(source));
  const std::string folder = dir.File("parts");
  fs::create_directory(folder);
  const std::string said = Cli("split " + Quoted(source) + " --parts 10 --folder " + Quoted(folder) +
                               " --json");
  const std::vector<nlohmann::json> pieces = JsonLines(said);
  ASSERT_EQ(pieces.size(), 10u) << said;
  const Bytes whole = fixture::ReadBytes(source);
  Bytes joined;
  uint64_t shortest = UINT64_MAX, longest = 0;
  for (const nlohmann::json& piece : pieces) {
    const std::string path = piece["path"];
    const Bytes bytes = fixture::ReadBytes(path);
    FrameHeader header{};
    DecodeFrameHeader(header, bytes.data());
    ASSERT_TRUE(ValidateFrameHeader(header));
    joined.insert(joined.end(), bytes.begin() + header.frameLength, bytes.end());
    ExpectPlayersUnderstand(path, piece["lastFrame"].get<uint32_t>() - piece["firstFrame"].get<uint32_t>() + 1);
    shortest = std::min<uint64_t>(shortest, piece["lengthMs"]);
    longest = std::max<uint64_t>(longest, piece["lengthMs"]);
  }
  FrameHeader first{};
  DecodeFrameHeader(first, whole.data());
  ASSERT_TRUE(ValidateFrameHeader(first));
  EXPECT_TRUE(joined == Bytes(whole.begin() + first.frameLength, whole.end())) << "not the source's frames";
  EXPECT_LE(longest - shortest, 27u);  // a frame lasts 26.1 ms
}

// Tracks of a CUE sheet: each starts at the frame nearest to its INDEX 01, an INDEX 00 pregap is
// in the track before, minutes past 99 are read; the names and the ID3v2.4 tags come from it.
TEST_F(PieceTest, ACueSheetsTracksWithTheirNamesAndTags) {
  // 101 minutes of MPEG-2.5 frames at 8000 Hz: 72 ms each.
  const uint32_t frames = 101 * 60 * 8000 / 576 + 10;
  const std::string source = Made("album.mp3", 0xFFE318C4, frames);  // 8 kbit/s: 72 bytes
  const std::string sheet = dir.File("album.cue");
  fixture::WriteBytes(sheet, [] {
    const std::string text =
        "PERFORMER \"The Band\"\nTITLE \"Album\"\nFILE \"album.mp3\" MP3\n"
        "TRACK 01 AUDIO\n TITLE \"One\"\n INDEX 01 00:00:00\n"
        "TRACK 02 AUDIO\n TITLE \"Two/Too\"\n INDEX 00 01:00:00\n INDEX 01 01:02:00\n"
        "TRACK 03 AUDIO\n TITLE \"Three\"\n PERFORMER \"Guest\"\n INDEX 01 100:30:37\n";
    return Bytes(text.begin(), text.end());
  }());
  const std::string folder = dir.File("tracks");
  fs::create_directory(folder);
  const std::string said = Cli("split " + Quoted(source) + " --cue " + Quoted(sheet) + " --folder " +
                               Quoted(folder) + " --tags cue --json");
  const std::vector<nlohmann::json> pieces = JsonLines(said);
  ASSERT_EQ(pieces.size(), 3u) << said;
  // 62 s and 6030.493 s at 72 ms a frame: frames 861.1 and 83756.8, the nearest starts.
  EXPECT_EQ(pieces[1]["firstFrame"], 861);
  EXPECT_EQ(pieces[2]["firstFrame"], 83757);
  EXPECT_EQ(pieces[0]["path"], folder + "/01 The Band - One.mp3");
  EXPECT_EQ(pieces[1]["path"], folder + "/02 The Band - Two_Too.mp3");
  EXPECT_EQ(pieces[2]["path"], folder + "/03 Guest - Three.mp3");
  const Bytes third = fixture::ReadBytes(pieces[2]["path"]);
  const std::string tag(third.begin(), third.begin() + 80);
  EXPECT_EQ(tag.substr(0, 4), std::string("ID3\x04", 4));
  for (const char* text : {"TIT2", "Three", "TPE1", "Guest", "TALB", "Album", "TRCK", "3/3"}) {
    EXPECT_NE(tag.find(text), std::string::npos) << text;
  }
  const size_t tagLength = 10 + (third[6] << 21 | third[7] << 14 | third[8] << 7 | third[9]);
  ExpectPlayersUnderstand(pieces[2]["path"], frames - 83757, tagLength);
  const std::string probed = Shell("ffprobe -v error -show_entries format_tags=title,artist,album,track "
                                   "-of compact " + Quoted(pieces[2]["path"].get<std::string>())).out;
  EXPECT_NE(probed.find("title=Three"), std::string::npos) << probed;
  EXPECT_NE(probed.find("track=3/3"), std::string::npos) << probed;
}

// Split gapless at frames picked at random, and at every frame of a short file: the pieces'
// decodes joined are the source's decode, sample for sample. mpg123 may round a sample by one step
// differently where a piece cannot put as many frames before its first one as its synthesis
// filter's cycle would need (cutting/priming.h); ffmpeg gives the same samples everywhere.
TEST_F(PieceTest, GaplessPiecesJoinToTheSourcesDecode) {
  if (!Installed("lame")) GTEST_SKIP() << "lame is not installed (scripts/bootstrap installs it)";
  const std::string tenMinutes = dir.File("ten.mp3");
  ASSERT_TRUE(MakeTenMinutes(tenMinutes));
  struct Source {
    std::string path;
    uint32_t firstStart, frames;  // the first frame a piece after the first may start at
  };
  const std::vector<Source> sources = {
      {Sample("cbr128_44k_js.mp3"), 2, 232},
      {Sample("vbr_v4_44k.mp3"), 2, 232},
      {Sample("tagged_v2_v1.mp3"), 2, 232},
      {Sample("mpeg25_8k_24k.mp3"), 3, 87},
      {Sample("mpeg2_22k_32k_mono.mp3"), 1, 232},
      {tenMinutes, 2, 22970},
  };
  std::minstd_rand random(2026);
  for (const Source& source : sources) {
    const uint32_t frames = static_cast<uint32_t>(
        nlohmann::json::parse(Cli("info --json " + Quoted(source.path)))["frameCount"].get<uint32_t>());
    std::vector<std::vector<uint32_t>> splits(2);
    std::set<uint32_t> picked;
    while (picked.size() < 9) picked.insert(source.firstStart + random() % (frames - source.firstStart));
    splits[0].assign(picked.begin(), picked.end());
    if (frames < 100) {  // the short one: a piece at every frame
      for (uint32_t at = source.firstStart; at < frames; ++at) splits[1].push_back(at);
    }
    for (const std::vector<uint32_t>& starts : splits) {
      if (starts.empty()) continue;
      SCOPED_TRACE(source.path + ", " + std::to_string(starts.size() + 1) + " pieces");
      std::string at;
      for (const uint32_t start : starts) at.append(at.empty() ? "" : ",").append(std::to_string(start));
      const std::string folder = dir.File("pieces");
      fs::remove_all(folder);
      fs::create_directory(folder);
      const Ran split = Shell(Quoted(TRIMMOX_CLI) + " split " + Quoted(source.path) + " --at " + at +
                              " --gapless --folder " + Quoted(folder) + " --name 'p{n:05}.mp3'");
      ASSERT_EQ(split.status, 0) << split.out;
      std::vector<std::string> pieces;
      for (const auto& entry : fs::directory_iterator(folder)) pieces.push_back(entry.path());
      std::sort(pieces.begin(), pieces.end());
      ASSERT_EQ(pieces.size(), starts.size() + 1);
      for (const std::string decoder : {"ffmpeg", "mpg123"}) {
        std::string joined;
        for (const std::string& piece : pieces) joined += Decoded(decoder, piece);
        const Difference difference = Compare(Decoded(decoder, source.path), joined);
        SCOPED_TRACE(decoder);
        ASSERT_NE(difference.samples, SIZE_MAX) << "the joined decode has another length";
        if (decoder == "ffmpeg") {
          EXPECT_EQ(difference.samples, 0u);
        } else {
          EXPECT_LE(difference.largest, 1);
          EXPECT_LT(difference.samples, joined.size() / 2 / 1000) << "more than one sample in 1000";
        }
      }
    }
  }
}

// One gapless cut of a span decodes to the source's decode of that span.
TEST_F(PieceTest, AGaplessCutDecodesToItsSpanOfTheSource) {
  const std::string source = Sample("vbr_v4_44k.mp3");
  const std::string piece = dir.File("span.mp3");
  const Ran cut = Shell(Quoted(TRIMMOX_CLI) + " cut " + Quoted(source) + " " + Quoted(piece) +
                        " --begin 50 --end 120 --gapless");
  ASSERT_EQ(cut.status, 0) << cut.out;
  EXPECT_NE(cut.out.find("frame 49 before them primes the decoder"), std::string::npos) << cut.out;
  // The source decodes from its delay and the decoder's on: 576 + 529 samples into frame 1.
  const size_t from = ((50 - 1) * 1152 - 1105) * 4, length = 70 * 1152 * 4;
  for (const std::string decoder : {"ffmpeg", "mpg123"}) {
    SCOPED_TRACE(decoder);
    const std::string whole = Decoded(decoder, source);
    ASSERT_GE(whole.size(), from + length);
    EXPECT_EQ(Compare(whole.substr(from, length), Decoded(decoder, piece)).samples, 0u);
  }
}

// A mono WAV of quiet noise with one loud click at sample `click`, made here so that every
// encoder's input is known to the sample.
void WriteClickWav(const std::string& path, uint32_t rate, uint32_t samples, uint32_t click) {
  Bytes wav;
  const auto le = [&wav](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const std::string riff = "RIFF", wave = "WAVEfmt ", data = "data";
  wav.insert(wav.end(), riff.begin(), riff.end());
  le(36 + samples * 2, 4);
  wav.insert(wav.end(), wave.begin(), wave.end());
  le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate * 2, 4), le(2, 2), le(16, 2);
  wav.insert(wav.end(), data.begin(), data.end());
  le(samples * 2, 4);
  std::minstd_rand noise(rate);
  for (uint32_t i = 0; i < samples; ++i) {
    const int value = i == click ? 30000 : static_cast<int>(noise() % 1201) - 600;
    le(static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
  }
  fixture::WriteBytes(path, wav);
}

// The samples of a mono decode, and where its loudest one is.
size_t SampleCount(const std::string& decoded) { return decoded.size() / 2; }
size_t LoudestSample(const std::string& decoded) {
  size_t loudest = 0;
  int peak = -1;
  for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
    const auto x = static_cast<int16_t>(static_cast<uint8_t>(decoded[i]) | static_cast<uint8_t>(decoded[i + 1]) << 8);
    if (std::abs(x) > peak) peak = std::abs(x), loudest = i / 2;
  }
  return loudest;
}

// The split's pieces in a fresh folder, in order; the run's status and words in ran.
std::vector<std::string> SplitInto(const std::string& folder, const std::string& args, Ran& ran) {
  fs::remove_all(folder);
  fs::create_directory(folder);
  ran = Shell(Quoted(TRIMMOX_CLI) + " split " + args + " --folder " + Quoted(folder) +
              " --name 'p{n:02}.mp3'");
  std::vector<std::string> pieces;
  for (const auto& entry : fs::directory_iterator(folder)) pieces.push_back(entry.path());
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

// Times are on the decoded timeline, and a gapless piece is exact to the sample, in every version
// of Layer III, CBR and VBR, as the reference encoder and ffmpeg make them: a piece at a time that is no
// frame boundary decodes to round(time x rate) samples and the second to the rest; a CUE track
// whose INDEX 01 is a click has the click at its sample 0; the joined decodes are the source's.
// Without --gapless a piece starts at the frame boundary nearest to the time on that timeline.
TEST_F(PieceTest, GaplessPiecesAreExactToTheSampleOnTheDecodedTimeline) {
  if (!Installed("lame")) GTEST_SKIP() << "lame is not installed (scripts/bootstrap installs it)";
  // INDEX 01 00:01:20 is 1 + 20/75 s, a whole sample at each rate; 0.61237 s is none.
  const double kAt = 0.61237, kIndex = 1.0 + 20.0 / 75;
  const std::string sheet = dir.File("clicks.cue");
  const std::string text = "FILE \"x.mp3\" MP3\nTRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                           "TRACK 02 AUDIO\n INDEX 01 00:01:20\n";
  fixture::WriteBytes(sheet, Bytes(text.begin(), text.end()));
  for (const auto& [rate, kilohertz] : {std::pair{44100u, "44.1"}, std::pair{22050u, "22.05"},
                                       std::pair{11025u, "11.025"}}) {
    const uint32_t samples = rate * 2 + 123, click = static_cast<uint32_t>(std::lround(kIndex * rate));
    const std::string wav = dir.File("clicks-" + std::to_string(rate) + ".wav");
    WriteClickWav(wav, rate, samples, click);
    const std::string in = Quoted(wav) + " ", lame = "lame --quiet --resample " + std::string(kilohertz) + " ";
    const std::string ffmpeg = "ffmpeg -v error -y -i " + in + "-c:a libmp3lame -id3v2_version 0 ";
    // CBR and VBR, kept at the WAV's rate, with LAME's extension and with Lavc's.
    for (const std::string& encoder : {lame + "-b 64 " + in, lame + "-V 5 " + in,
                                       ffmpeg + "-b:a 64k ", ffmpeg + "-q:a 5 "}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + encoder);
      const std::string source = dir.File("clicks.mp3");
      ASSERT_EQ(Shell(encoder + Quoted(source)).status, 0);
      const auto at = static_cast<uint64_t>(std::llround(kAt * rate));
      const std::string time = std::to_string(kAt);
      // The plain plan: the frame whose start on the decoded timeline is nearest to the time.
      const Bytes made = fixture::ReadBytes(source);
      const VbrHeader vbr = ParseVbrHeader(made.data(), static_cast<uint32_t>(made.size()));
      ASSERT_NE(vbr.lameOffset, 0u);
      const uint32_t perFrame = rate >= 32000 ? 1152 : 576;
      const uint64_t skipped = vbr.delay + kDecoderDelay;
      ASSERT_NE((at + skipped) % perFrame, 0u) << "the time is a frame boundary";
      const std::vector<nlohmann::json> plan =
          JsonLines(Cli("split " + Quoted(source) + " --at " + time + " --time --dry-run --json"));
      ASSERT_EQ(plan.size(), 2u);
      EXPECT_EQ(plan[1]["firstFrame"], 1 + (at + skipped + perFrame / 2) / perFrame);
      for (const char* points : {"at", "cue"}) {
        SCOPED_TRACE(points);
        const bool byCue = std::string(points) == "cue";
        const uint64_t split = byCue ? click : at;
        Ran ran{};
        const std::vector<std::string> pieces = SplitInto(
            dir.File("pieces"), Quoted(source) + " --gapless --json " +
                                    (byCue ? "--cue " + Quoted(sheet) : "--at " + time + " --time"), ran);
        ASSERT_EQ(ran.status, 0) << ran.out;
        ASSERT_EQ(pieces.size(), 2u) << ran.out;
        const std::vector<nlohmann::json> told = JsonLines(ran.out);
        ASSERT_EQ(told.size(), 2u) << ran.out;
        EXPECT_EQ(told[0]["startSample"], 0u);
        EXPECT_EQ(told[0]["endSample"], split);
        EXPECT_EQ(told[1]["startSample"], split);
        EXPECT_EQ(told[1]["endSample"], samples);
        for (const std::string decoder : {"ffmpeg", "mpg123"}) {
          SCOPED_TRACE(decoder);
          const std::string first = Decoded(decoder, pieces[0]), second = Decoded(decoder, pieces[1]);
          EXPECT_EQ(SampleCount(first), split);
          EXPECT_EQ(SampleCount(second), samples - split);
          if (byCue) {
            EXPECT_EQ(LoudestSample(second), 0u);
          }
          const Difference difference = Compare(Decoded(decoder, source), first + second);
          ASSERT_NE(difference.samples, SIZE_MAX) << "the joined decode has another length";
          if (decoder == "ffmpeg") {
            EXPECT_EQ(difference.samples, 0u);
          } else {
            EXPECT_LE(difference.largest, 1);
            EXPECT_LT(difference.samples, samples / 1000) << "more than one sample in 1000";
          }
        }
      }
    }
  }
}

// Layers I and II: no decoder honours a delay there; the piece is cut plain, and the user is told.
TEST_F(PieceTest, ALayerTwoPieceIsCutPlainAndTheUserTold) {
  const std::string piece = dir.File("layer2.mp2");
  const Ran cut = Shell(Quoted(TRIMMOX_CLI) + " cut " + Quoted(Sample("layer2_48k_192k.mp2")) + " " +
                        Quoted(piece) + " --begin 10 --end 20 --gapless");
  EXPECT_EQ(cut.status, 0) << cut.out;
  EXPECT_NE(cut.out.find("--gapless: no decoder honours a delay or padding in a Layer 2 stream"),
            std::string::npos) << cut.out;
  EXPECT_EQ(fs::file_size(piece), 10u * 576);
}

}  // namespace
