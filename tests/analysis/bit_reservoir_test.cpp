/*
 * Checks how far back a Layer III frame's audio data begins, the main_data_begin field that opens
 * its side information. MainDataBegin reads the field from bytes in memory, and ReadMainDataBegin
 * finds the same bytes in a file through a FrameEntry. Generated frames cover the field widths,
 * the check word, truncated input and an unusable header. Sample files then go through a whole
 * scan, where each frame's value is held against the main data that came before it.
 */
#include "analysis/bit_reservoir.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/file_fixture.h"
#include "tests/support/scanned_file.h"

namespace {

using fixture::Bytes;
using fixture::operator+;
using fixture::ReservoirFrame;

// Validation also fills in frameLength, which MainDataLength needs. The check is an EXPECT because
// gtest's ASSERT macros can't be used in a function that returns a value.
FrameHeader Accepted(const uint8_t* bytes) {
  FrameHeader header{};
  DecodeFrameHeader(header, bytes);
  EXPECT_TRUE(ValidateFrameHeader(header));
  return header;
}

FrameEntry EntryAt(const Bytes& frame, uint32_t offset) {
  FrameEntry entry{};
  std::memcpy(entry.rawHeader, frame.data(), 4);
  entry.offset = offset;
  return entry;
}

struct Case {
  const char* what;
  Bytes frame;
  uint32_t borrowed;
};

std::vector<Case> Cases() {
  // In MPEG-1 the nine bits span two bytes, the first holding the upper eight: 256 is stored as
  // 0x80 and a clear bit, 1 as 0x00 and a set top bit. A wrong shift or a dropped byte therefore
  // fails one of these rows.
  return {
      {"MPEG-1, 9 bits: the largest", ReservoirFrame(0xFFFB9064, 511), 511},
      {"MPEG-1, 9 bits: only the ninth", ReservoirFrame(0xFFFB9064, 1), 1},
      {"MPEG-1, 9 bits: only the first", ReservoirFrame(0xFFFB9064, 256), 256},
      {"MPEG-1, none", ReservoirFrame(0xFFFB9064, 0), 0},
      {"MPEG-1 mono", ReservoirFrame(0xFFFB90C4, 300), 300},
      {"MPEG-1 behind the check word", ReservoirFrame(0xFFFA9064, 300), 300},
      {"MPEG-1 behind the check word, none", ReservoirFrame(0xFFFA9064, 0), 0},
      {"MPEG-2, 8 bits", ReservoirFrame(0xFFF39064, 255), 255},
      {"MPEG-2, none", ReservoirFrame(0xFFF39064, 0), 0},
      {"MPEG-2 behind the check word", ReservoirFrame(0xFFF29064, 200), 200},
      {"MPEG-2.5", ReservoirFrame(0xFFE39064, 17), 17},
      {"MPEG-2.5 behind the check word, none", ReservoirFrame(0xFFE29064, 0), 0},
      {"Layer II has no reservoir", fixture::Frame(0xFFFD9064, 0xFF), 0},
      {"Layer I has no reservoir", fixture::Frame(0xFFFF9064, 0xFF), 0},
  };
}

TEST(BitReservoir, GeneratedFrames) {
  const Bytes junk = {9, 9, 9};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const FrameHeader header = Accepted(c.frame.data());
    EXPECT_EQ(MainDataBegin(header, c.frame.data(), static_cast<uint32_t>(c.frame.size())),
              c.borrowed);

    // The three junk bytes put the frame at offset 3, so a reader that ignores the entry's offset
    // fails.
    FixtureFile input(junk + c.frame);
    // A value that no case expects, so that the rows expecting 0 show that the call stored it.
    uint32_t borrowed = 12345;
    ASSERT_TRUE(ReadMainDataBegin(input.file, EntryAt(c.frame, 3), borrowed));
    EXPECT_EQ(borrowed, c.borrowed);
    EXPECT_EQ(FilePosition(input.file), 0u);
  }
}

TEST(BitReservoir, BytesThatEndBeforeTheField) {
  struct Short {
    uint32_t header;
    uint32_t length;  // bytes there are; the field needs one more
  };
  // The field starts at byte 4, or at byte 6 behind a check word. Nine bits take two bytes and
  // eight take one, so MPEG-1 needs 6 or 8 bytes and MPEG-2 needs 5 or 7.
  for (const Short& s : {Short{0xFFFB9064, 5}, Short{0xFFFA9064, 7}, Short{0xFFF39064, 4},
                         Short{0xFFF29064, 6}}) {
    SCOPED_TRACE(s.header);
    const Bytes frame = ReservoirFrame(s.header, 100);
    const FrameHeader header = Accepted(frame.data());
    // In memory a field cut short reads as 0, the same as borrowing nothing; the file reader below
    // reports it by returning false.
    EXPECT_EQ(MainDataBegin(header, frame.data(), s.length), 0u);
    EXPECT_EQ(MainDataBegin(header, frame.data(), s.length + 1), 100u);

    FixtureFile input(Bytes(frame.begin(), frame.begin() + s.length));
    uint32_t borrowed = 0;
    EXPECT_FALSE(ReadMainDataBegin(input.file, EntryAt(frame, 0), borrowed));
  }
}

TEST(BitReservoir, AnUnusableHeaderIsRefused) {
  FixtureFile input(fixture::Repeat(0xFF, 64));
  const FrameEntry entry = {{0xFF, 0xFB, 0xF0, 0x64}, 0};  // bit-rate index 15
  uint32_t borrowed = 0;
  EXPECT_FALSE(ReadMainDataBegin(input.file, entry, borrowed));
}

// Bytes of main data in a frame: what the header, the check word and the side information leave.
uint32_t MainDataLength(const FrameHeader& header) {
  // The header must have been validated, or frameLength isn't set. A 417-byte MPEG-1 joint stereo
  // frame leaves 417 - 4 - 32 = 381 bytes, or 379 with a check word.
  return static_cast<uint32_t>(header.frameLength) - 4 - (header.protection == 0 ? 2 : 0) -
         SideInfoLength(header);
}

// An encoder can only borrow what the frames before it hold, and the first frame of the stream
// (the VBR header frame where there is one) and the frame behind a VBR header borrow nothing.
TEST(BitReservoir, EncoderMadeSamples) {
  struct Sample {
    const char* name;
    std::vector<uint32_t> first;  // the first frames' main_data_begin
  };
  for (const Sample& s : {Sample{"vbr_v4_44k.mp3", {0, 0, 431, 471, 501}},
                          Sample{"cbr128_44k_js.mp3", {0, 0, 36, 85, 157}},
                          Sample{"mpeg2_22k_32k_mono.mp3", {0, 11, 9, 22, 26}},
                          Sample{"mpeg25_8k_24k.mp3", {0, 0, 43, 21, 48}},
                          Sample{"layer2_48k_192k.mp2", {0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(s.name);
    fixture::OpenedScan sample(std::string(TRIMMOX_SAMPLES_DIR) + "/" + s.name);
    ASSERT_TRUE(sample.ready) << sample.scanned.result;
    const std::vector<FrameEntry>& table = sample.scanned.table;
    File& file = sample.file;
    uint32_t held = 0;  // main data of the frames so far, which a frame may reach back into
    for (size_t i = 0; i < table.size(); ++i) {
      uint32_t borrowed = 0;
      ASSERT_TRUE(ReadMainDataBegin(file, table[i], borrowed)) << i;
      if (i < s.first.size()) {
        EXPECT_EQ(borrowed, s.first[i]) << i;
      }
      // With nothing held yet, the first frame must give 0. This is only an upper bound, as held
      // is never reduced by what frames borrow.
      EXPECT_LE(borrowed, held) << i;
      const FrameHeader header = Accepted(table[i].rawHeader);
      // Layer II frames add nothing, so in that sample every frame must give 0, beyond the five
      // listed too.
      if (IsLayer3(header)) held += MainDataLength(header);
    }
  }
}

}  // namespace
