#include "cutting/id3v2_tag.h"

#include "jobs/result_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/scanned_file.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A text frame as ID3v2.4 writes it: id, the size of what follows the flags in 7-bit groups,
// flags 0, the encoding 3 (UTF-8) and the text.
Bytes TextFrame(const char* id, const Bytes& size, const std::string& text) {
  return Text(id) + size + Bytes{0, 0, 3} + Text(text);
}

// The whole tag of each row, byte for byte.
TEST(Id3v24Tag, WritesTheTrackAsTheseBytes) {
  const std::string longTitle(300, 'x');
  const struct {
    const char* what;
    PieceTag tag;
    Bytes size;  // of the frames, in 7-bit groups
    Bytes frames;
  } rows[] = {
      {"nothing to tell: the header alone", {"", "", "", 0, 0}, {0, 0, 0, 0}, {}},
      {"a title", {"Intro", "", "", 0, 0}, {0, 0, 0, 16}, TextFrame("TIT2", {0, 0, 0, 6}, "Intro")},
      {"every field, in the order title, performer, album, track",
       {"Song", "The Band", "Live", 3, 12},
       {0, 0, 0, 64},
       TextFrame("TIT2", {0, 0, 0, 5}, "Song") + TextFrame("TPE1", {0, 0, 0, 9}, "The Band") +
           TextFrame("TALB", {0, 0, 0, 5}, "Live") + TextFrame("TRCK", {0, 0, 0, 5}, "3/12")},
      {"the track without the count", {"", "", "", 7, 0}, {0, 0, 0, 12},
       TextFrame("TRCK", {0, 0, 0, 2}, "7")},
      {"a count without a track: no track", {"", "", "", 0, 12}, {0, 0, 0, 0}, {}},
      {"UTF-8 is counted in bytes", {"Caf\xC3\xA9", "", "", 0, 0}, {0, 0, 0, 16},
       TextFrame("TIT2", {0, 0, 0, 6}, "Caf\xC3\xA9")},
      // 301 bytes behind the flags, 311 in all: 2 x 128 + 45, 2 x 128 + 55.
      {"sizes past 127 bytes", {longTitle, "", "", 0, 0}, {0, 0, 2, 55},
       TextFrame("TIT2", {0, 0, 2, 45}, longTitle)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes header = Text("ID3") + Bytes{4, 0, 0} + row.size;
    EXPECT_EQ(MakeId3v24Tag(row.tag), header + row.frames);
  }
}

// The program's own scan passes over the tag it writes, however long: the piece's first frame is
// found right behind it.
TEST(Id3v24Tag, TheScanFindsTheFirstFrameRightBehindIt) {
  TempDir dir;
  for (const size_t length : {size_t{0}, size_t{100}, size_t{20000}}) {
    SCOPED_TRACE(length);
    const Bytes tag = MakeId3v24Tag({std::string(length, 't'), "Performer", "Album", 1, 2});
    fixture::WriteBytes(dir.File("piece.mp3"), tag + fixture::Frames(fixture::kCbr128, 10));
    const fixture::ScannedFile scanned = fixture::ScanFile(dir.File("piece.mp3"));
    ASSERT_STREQ(scanned.result, kDone);
    EXPECT_EQ(scanned.info.hasId3v2, 1);
    EXPECT_EQ(scanned.info.frameCount, 10u);
    EXPECT_EQ(scanned.table[0].offset, tag.size());
    EXPECT_EQ(scanned.info.badFrameCount, 0u);
  }
}

}  // namespace
