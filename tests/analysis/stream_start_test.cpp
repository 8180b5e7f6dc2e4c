#include "analysis/stream_start.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/file_fixture.h"

namespace {

using fixture::Bytes;
using fixture::operator+;
using fixture::Chunk;
using fixture::Repeat;

const Bytes kStream = fixture::Frames(0xFFFB9064, 2);

Bytes Text(const char* letters) { return Bytes(letters, letters + std::strlen(letters)); }
Bytes Id3(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) { return {'I', 'D', '3', 3, 0, 0, b0, b1, b2, b3}; }
// An ID3v2 tag of the given major version and flags, with a body of size bytes (below 128).
Bytes Id3Flagged(uint8_t version, uint8_t flags, uint8_t size) {
  return Bytes{'I', 'D', '3', version, 0, flags, 0, 0, 0, size} + Repeat(0, size);
}
Bytes Id3v24Footer(uint8_t size) { return Bytes{'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, size}; }
Bytes RiffWave() { return Text("RIFF") + Bytes{0, 0, 0, 0} + Text("WAVE"); }
// A chunk header with the given little-endian size and no payload, followed by the stream.
Bytes HugeChunkThenData(uint8_t lowByte) {
  return RiffWave() + Text("JUNK") + Bytes{lowByte, 0xFF, 0xFF, 0xFF} + Chunk("data", kStream);
}

struct Case {
  const char* what;
  Bytes file;
  bool found;
  // Counts the three first bytes as well, and skipped bytes in full even where the file ends
  // earlier.
  uint32_t consumed;
  Bytes firstBytes;  // checked when found
  uint8_t id3v2, wave;
};

std::vector<Case> Cases() {
  return {
      {"empty file", {}, false, 0, {}, 0, 0},
      {"one byte", {0xFF}, false, 1, {}, 0, 0},
      {"two bytes", {0xFF, 0xFB}, false, 2, {}, 0, 0},
      {"plain stream", kStream, true, 3, {0xFF, 0xFB, 0x90}, 0, 0},
      {"IDX is a plain stream", Text("IDX") + kStream, true, 3, Text("IDX"), 0, 0},
      {"RIX is a plain stream", Text("RIX") + kStream, true, 3, Text("RIX"), 0, 0},
      {"ID3v2, size bytes 00 00 02 01 make 257", Id3(0, 0, 2, 1) + Repeat(0, 257) + kStream, true,
       270, {0xFF, 0xFB, 0x90}, 1, 0},
      {"ID3v2, size byte 0x80 counts 128", Id3(0, 0, 0, 0x80) + Repeat(0, 128) + kStream, true,
       141, {0xFF, 0xFB, 0x90}, 1, 0},
      {"ID3v2.4 with a footer, skipped with it", Id3Flagged(4, 0x10, 20) + Id3v24Footer(20) + kStream,
       true, 43, {0xFF, 0xFB, 0x90}, 1, 0},
      // Only ID3v2.4 has a footer: the bit says nothing in an older tag, and the stream follows.
      {"ID3v2.3 with the footer's bit", Id3Flagged(3, 0x10, 20) + kStream, true, 33,
       {0xFF, 0xFB, 0x90}, 1, 0},
      {"ID3v2 cut short in its header", Text("ID3") + Bytes{3, 0}, false, 5, {}, 1, 0},
      {"ID3v2 running past the end", Id3(0, 0, 2, 1) + Repeat(0, 100), false, 267, {}, 1, 0},
      {"RIFX", Text("RIFX") + kStream, false, 4, {}, 0, 0},
      {"RIFF without WAVE", Text("RIFF") + Bytes{0, 0, 0, 0} + Text("AVI ") + kStream, false, 12,
       {}, 0, 0},
      {"WAVE with a 30-byte fmt chunk", RiffWave() + Chunk("fmt ", Repeat(0, 30)) + Chunk("data", kStream),
       true, 61, {0xFF, 0xFB, 0x90}, 0, 1},
      {"odd chunk skipped with its pad byte", RiffWave() + Chunk("LIST", Repeat(0, 5)) + Chunk("data", kStream),
       true, 12 + 8 + 6 + 8 + 3, {0xFF, 0xFB, 0x90}, 0, 1},
      {"WAVE without a data chunk", RiffWave() + Chunk("fmt ", Repeat(0, 16)), false, 36, {}, 0, 0},
      // The skip reaches past the end of the 32-bit offsets; consumed, a 32-bit count, wraps.
      {"chunk size 0xFFFFFFFD, with its pad byte", HugeChunkThenData(0xFD), false, 18, {}, 0, 0},
      {"chunk size 0xFFFFFFFE", HugeChunkThenData(0xFE), false, 18, {}, 0, 0},
      {"chunk size 0xFFFFFFFF skips 2^32 bytes, not 0", HugeChunkThenData(0xFF), false, 20, {}, 0,
       0},
      {"data chunk cut short", RiffWave() + Text("data") + Bytes{9, 0, 0, 0} + Bytes{0xFF}, false,
       21, {}, 0, 0},
  };
}

TEST(StreamStart, Cases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    FixtureFile input(c.file);
    uint8_t firstBytes[3] = {};
    uint32_t consumed = 0;
    StreamInfo info{};
    ASSERT_EQ(FindStreamStart(input.file, firstBytes, consumed, info), c.found);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(info.hasId3v2, c.id3v2);
    EXPECT_EQ(info.isWaveEmbedded, c.wave);
    // The tag takes the bytes in front of the stream's first three.
    if (c.found && c.id3v2 == 1) {
      EXPECT_EQ(info.id3v2Length, consumed - 3);
    }
    if (c.found) {
      EXPECT_EQ(Bytes(firstBytes, firstBytes + 3), c.firstBytes);
      EXPECT_EQ(FilePosition(input.file), consumed);
    }
  }
}

TEST(StreamStart, AChunkSizeThatWouldWrapThe32BitOffsetsIsRefused) {
  // The file goes on behind the chunk, so only the wrap can stop the walk here.
  const Bytes file = RiffWave() + Text("JUNK") + Bytes{0xF0, 0xFF, 0xFF, 0xFF} + Repeat(0, 64) +
                     Chunk("data", kStream);
  FixtureFile input(file);
  uint8_t firstBytes[3];
  uint32_t consumed = 0;
  StreamInfo info{};
  EXPECT_FALSE(FindStreamStart(input.file, firstBytes, consumed, info));
  EXPECT_EQ(info.isWaveEmbedded, 0);
}

}  // namespace
