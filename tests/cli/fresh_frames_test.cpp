// A piece with a header frame holds frames alone: the bytes that the scan passed over between
// frames of the source stay out of it, so that the bytes and the table of contents its header
// states are its own. A raw piece stays the source's byte run. And a piece with the source's tags
// around it is one that mp3val takes without a word.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/scanned_file.h"
#include "tests/support/shell_tools.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

// The program, run in folder.
Ran Cli(const TempDir& folder, const TempDir& runtime, const std::string& args) {
  return Shell("cd " + Quoted(folder.path()) + " && XDG_RUNTIME_DIR=" + Quoted(runtime.path()) +
               " " + Quoted(TRIMMOX_CLI) + " " + args);
}

std::string Sample(const char* name) { return std::string(TRIMMOX_SAMPLES_DIR) + "/" + name; }

// The source with junk put in front of some of its frames: zeros, and bytes that hold no sync.
Bytes WithJunk(const Bytes& source, const std::vector<FrameEntry>& table,
               const std::vector<uint32_t>& before) {
  Bytes junky;
  size_t from = 0;
  for (size_t k = 0; k < before.size(); ++k) {
    const size_t at = table[before[k]].offset;
    junky.insert(junky.end(), source.begin() + static_cast<long>(from),
                 source.begin() + static_cast<long>(at));
    junky = junky + fixture::Repeat(k % 2 == 0 ? 0x00 : 0x55, 100 + 77 * k);
    from = at;
  }
  junky.insert(junky.end(), source.begin() + static_cast<long>(from), source.end());
  return junky;
}

// Junk before frames in each piece (also before a piece's first frame, and before the frames that
// prime a gapless piece): the pieces with a header frame are byte for byte those of the source
// without the junk, as the one --json's bytes say; raw pieces keep it.
TEST(FreshFrames, BytesBetweenFramesStayOutOfPiecesWithAHeader) {
  const std::string sample = Sample("vbr_v4_44k.mp3");
  const Bytes clean = fixture::ReadBytes(sample);
  const fixture::ScannedFile scan = fixture::ScanFile(sample);
  ASSERT_EQ(scan.info.badFrameCount, 0u);
  const std::vector<uint32_t> before = {20, 40, 99, 150};
  const Bytes junky = WithJunk(clean, scan.table, before);
  // Junk before frames apart from each other: the scan finds every frame again behind it.
  const fixture::ScannedFile junkyScan = [&] {
    TempDir scanned;
    fixture::WriteBytes(scanned.File("junky.mp3"), junky);
    return fixture::ScanFile(scanned.File("junky.mp3"));
  }();
  ASSERT_EQ(junkyScan.table.size(), scan.table.size());
  ASSERT_EQ(junkyScan.info.badFrameCount, before.size());
  TempDir folder, runtime;
  fixture::WriteBytes(folder.File("clean.mp3"), clean);
  fixture::WriteBytes(folder.File("junky.mp3"), junky);
  const char* pieces[] = {"01", "02", "03"};
  for (const char* form : {"", "--gapless", "--raw"}) {
    SCOPED_TRACE(form);
    for (const char* source : {"clean", "junky"}) {
      const Ran split = Cli(folder, runtime,
                            std::string("split ") + source + ".mp3 --at 40,100 --overwrite " + form);
      ASSERT_EQ(split.status, 0) << split.out;
    }
    for (const char* n : pieces) {
      SCOPED_TRACE(n);
      const Bytes fromClean = fixture::ReadBytes(folder.File(std::string("clean-") + n + ".mp3"));
      const Bytes fromJunky = fixture::ReadBytes(folder.File(std::string("junky-") + n + ".mp3"));
      if (std::string(form) == "--raw") {
        EXPECT_GT(fromJunky.size(), fromClean.size());
      } else {
        EXPECT_EQ(fromJunky, fromClean);
      }
    }
  }
  // What a fresh cut tells of its bytes is what it holds; into a pipe, whose header frame is
  // written before the frames, its music CRC is read from the frames alone too.
  const Ran cut = Cli(folder, runtime, "cut junky.mp3 cut.mp3 --begin 90 --end 160 --fresh-header");
  ASSERT_EQ(cut.status, 0) << cut.out;
  const Ran piped =
      Cli(folder, runtime, "cut junky.mp3 - --begin 90 --end 160 --fresh-header 2>/dev/null | cat >piped.mp3");
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(fixture::ReadBytes(folder.File("piped.mp3")), fixture::ReadBytes(folder.File("cut.mp3")));
  const auto held = fixture::ReadBytes(folder.File("cut.mp3")).size() - 208;
  // The summary: the bytes the piece holds, its span in samples, then its header frame.
  EXPECT_NE(cut.out.find("), " + std::to_string(held) + " bytes, samples "), std::string::npos)
      << cut.out;
  EXPECT_NE(cut.out.find(", behind a header frame of 208 bytes"), std::string::npos) << cut.out;
}

// The source's tags around each piece, each as it stood: ID3v2 in front, APEv2 and ID3v1 behind.
// mp3val finds every tag and warns of nothing, also of no bytes behind the last frame (a raw piece
// of this VBR source has no header frame, which is all mp3val says of it).
TEST(FreshFrames, PiecesWithTheSourcesTagsAreWhatMp3valExpects) {
  if (Shell("command -v mp3val >/dev/null").status != 0) {
    GTEST_SKIP() << "mp3val is not installed (scripts/bootstrap installs it)";
  }
  const Bytes ape = fixture::ApeTag(Bytes{5, 0, 0, 0, 0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0,
                                          'H', 'e', 'l', 'l', 'o'},
                                    true);
  TempDir folder, runtime;
  fixture::WriteBytes(folder.File("song.mp3"), fixture::Id3v2Tag(200) +
                                                   fixture::ReadBytes(Sample("vbr_v4_44k.mp3")) +
                                                   ape + fixture::Id3v1Tag());
  for (const char* form : {"", "--gapless", "--raw"}) {
    SCOPED_TRACE(form);
    const Ran split =
        Cli(folder, runtime, std::string("split song.mp3 --at 100 --tags copy --overwrite ") + form);
    ASSERT_EQ(split.status, 0) << split.out;
    for (const char* name : {"song-01.mp3", "song-02.mp3"}) {
      const std::string report = Shell("mp3val '" + folder.File(name) + "'").out;
      const bool raw = std::string(form) == "--raw";
      EXPECT_EQ(report.find(raw ? "Garbage" : "WARNING"), std::string::npos) << report;
      EXPECT_NE(report.find("+ID3v1+ID3v2+APEv2"), std::string::npos) << report;
    }
  }
}

}  // namespace
