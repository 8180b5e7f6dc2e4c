#include "cutting/piece_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analysis/vbr_header.h"
#include "cutting/crc16.h"
#include "tests/support/frame_writer.h"

namespace {

using fixture::Bytes;
using fixture::kCbr128;

uint32_t BigEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

FrameHeader Decoded(const uint8_t* bytes) {
  FrameHeader header{};
  DecodeFrameHeader(header, bytes);
  EXPECT_TRUE(ValidateFrameHeader(header));
  return header;
}

// A table of count frames with the given headers in turn, laid end to end from offset 1000, and
// the bytes they take.
std::vector<FrameEntry> Table(const std::vector<uint32_t>& headers, uint32_t count, uint64_t& bytes) {
  std::vector<FrameEntry> table = fixture::FrameTable(headers, count, 1000);
  bytes = table.back().offset + fixture::FrameLength(headers[(count - 1) % headers.size()]) - 1000;
  return table;
}

// The same stream of one bit rate in every version and channel mode: the frame is Layer III of
// that kind at the stream's bit rate and protection, it states the piece's counts, and its CRCs
// are right. The tag stands right behind the side information's length from the header, also
// behind a check word, where the reference encoder writes it and readers look.
TEST(PieceHeader, StatesThePieceInEveryVersionAndChannelMode) {
  const struct {
    const char* what;
    uint32_t header;
    uint32_t lameAt;  // where the LAME extension stands: behind the side information and Xing
  } rows[] = {
      {"MPEG-1 joint stereo 44100", 0xFFFB9064, 4 + 32 + 120},
      {"MPEG-1 stereo 48000, with a check word", 0xFFFA9404, 4 + 32 + 120},
      {"MPEG-1 dual channel 32000", 0xFFFB9888, 4 + 32 + 120},
      {"MPEG-1 mono 44100", 0xFFFB90C4, 4 + 17 + 120},
      {"MPEG-2 stereo 22050", 0xFFF38004, 4 + 17 + 120},
      {"MPEG-2 mono 24000", 0xFFF384C4, 4 + 9 + 120},
      {"MPEG-2.5 joint stereo 11025", 0xFFE38044, 4 + 17 + 120},
      {"MPEG-2.5 mono 8000", 0xFFE388C4, 4 + 9 + 120},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t audioBytes = 0;
    const std::vector<FrameEntry> table = Table({row.header}, 50, audioBytes);
    uint8_t frame[kMaxFrameLength];
    const PieceFacts facts{table.data(), 50, audioBytes, 0xBEEF, 576, 1000, nullptr, 57};
    const uint32_t length = BuildPieceHeader(facts, frame);
    ASSERT_GE(length, row.lameAt + 36);

    const FrameHeader source = Decoded(table[0].rawHeader);
    const FrameHeader made = Decoded(frame);
    EXPECT_EQ(made.version, source.version);
    EXPECT_TRUE(IsLayer3(made));
    EXPECT_EQ(made.sampleRate, source.sampleRate);
    EXPECT_EQ(made.channelMode, source.channelMode);
    EXPECT_EQ(made.protection, source.protection);
    EXPECT_EQ(made.bitrateIndex, source.bitrateIndex);
    EXPECT_EQ(static_cast<uint32_t>(made.frameLength), length);
    uint8_t checked[kMaxFrameLength];
    std::memcpy(checked, frame, length);
    PutCheckWord(checked, SideInfoLength(made));
    EXPECT_EQ(Bytes(checked, checked + 6), Bytes(frame, frame + 6));

    const VbrHeader read = ParseVbrHeader(frame, length);
    EXPECT_EQ(read.kind, VbrHeader::Info);
    EXPECT_EQ(read.frames, 50u);
    EXPECT_EQ(read.bytes, length + audioBytes);
    const uint8_t* lame = frame + row.lameAt;
    EXPECT_EQ(std::memcmp(lame, kPieceEncoder, 9), 0);
    EXPECT_EQ(BigEndian(lame + 21, 3), 576u << 12 | 1000u);
    EXPECT_EQ(BigEndian(lame + 28, 4), length + audioBytes);
    EXPECT_EQ(BigEndian(lame + 32, 2), 0xBEEFu);
    EXPECT_EQ(BigEndian(lame + 34, 2), UpdateCrc16(0, frame, row.lameAt + 34));
    EXPECT_EQ(BigEndian(frame + row.lameAt - 4, 4), 57u);  // quality
  }
}

// What the writer puts in, the reader takes out: the counts, the quality, and the delay and
// padding at both ends of their 12 bits, behind the side information of every kind, with the
// program's own extension and with a source's.
TEST(PieceHeader, ReadsBackAsWritten) {
  uint8_t source[kLameLength];
  for (uint32_t i = 0; i < kLameLength; ++i) source[i] = static_cast<uint8_t>(0xA0 + i);
  std::memcpy(source, "LAME3.99r", kLameEncoderLength);
  const struct {
    const char* what;
    uint32_t header;
    uint32_t delay, padding;
    uint8_t quality;
    const uint8_t* lameTag;
  } rows[] = {
      {"MPEG-1 joint stereo, the usual delay and padding", 0xFFFB9064, 576, 1000, 57, nullptr},
      {"MPEG-1 mono, none", 0xFFFB90C4, 0, 0, 0, nullptr},
      {"MPEG-2 stereo, the largest", 0xFFF38004, kMaxDelayOrPadding, kMaxDelayOrPadding, 100, nullptr},
      {"MPEG-2 mono, only the delay's low bits", 0xFFF384C4, 1, 4094, 9, nullptr},
      {"MPEG-2.5 mono, a source's extension", 0xFFE388C4, 2926, 529, 78, source},
      {"MPEG-1 stereo, a source's extension", 0xFFFB9404, 4095, 1, 1, source},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t audioBytes = 0;
    const std::vector<FrameEntry> table = Table({row.header}, 40, audioBytes);
    uint8_t frame[kMaxFrameLength];
    const PieceFacts facts{table.data(), 40,          audioBytes,  0x5A5A,
                           row.delay,    row.padding, row.lameTag, row.quality};
    const uint32_t length = BuildPieceHeader(facts, frame);
    ASSERT_NE(length, 0u);
    const VbrHeader read = ParseVbrHeader(frame, length);
    EXPECT_EQ(read.kind, VbrHeader::Info);
    EXPECT_TRUE(read.hasFrames && read.hasBytes && read.hasQuality);
    EXPECT_EQ(read.frames, 40u);
    EXPECT_EQ(read.bytes, length + audioBytes);
    EXPECT_EQ(read.quality, row.quality);
    ASSERT_NE(read.lameOffset, 0u);
    EXPECT_EQ(read.delay, row.delay);
    EXPECT_EQ(read.padding, row.padding);
    const char* encoder = row.lameTag != nullptr ? "LAME3.99r" : kPieceEncoder;
    EXPECT_EQ(std::memcmp(read.lameExtension, encoder, kLameEncoderLength), 0);
  }
}

// A VBR piece's header frame, and that of a piece whose one bit rate is too small to hold the
// tag, has the smallest bit rate that holds it.
TEST(PieceHeader, TheSmallestFrameThatHoldsTheTagWhereTheStreamsBitRateCannotServe) {
  const struct {
    const char* what;
    std::vector<uint32_t> headers;
    uint32_t length;  // of the header frame
  } rows[] = {
      {"MPEG-1 44100, 128 and 320 kbit/s", {kCbr128, 0xFFFBE064}, 208},     // 64 kbit/s
      {"MPEG-1 44100, 32 kbit/s alone", {0xFFFB1064}, 208},                // 104 bytes hold 68
      {"MPEG-2 22050 mono, 8 and 16 kbit/s", {0xFFF310C4, 0xFFF320C4}, 182},  // 56 kbit/s
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t audioBytes = 0;
    const std::vector<FrameEntry> table = Table(row.headers, 30, audioBytes);
    uint8_t frame[kMaxFrameLength];
    EXPECT_EQ(BuildPieceHeader({table.data(), 30, audioBytes, 0, 0, 0, nullptr, 0}, frame),
              row.length);
  }
}

// A CBR source's method in its LAME extension holds for a piece of one bit rate; for one whose
// frames change bit rate it becomes unknown, so that readers count its frames. Other methods and
// the revision stay.
TEST(PieceHeader, ACbrMethodOnlyWhereThePieceHasOneBitRate) {
  const struct {
    uint8_t source;  // revision and method
    bool oneBitrate;
    uint8_t written;
  } rows[] = {
      {0x01, true, 0x01}, {0x01, false, 0x00}, {0x08, false, 0x00}, {0x18, false, 0x10},
      {0x02, false, 0x02}, {0x04, false, 0x04}, {0x14, true, 0x14},
  };
  uint64_t audioBytes = 0;
  const std::vector<FrameEntry> one = Table({kCbr128}, 20, audioBytes);
  uint64_t mixedBytes = 0;
  const std::vector<FrameEntry> mixed = Table({kCbr128, 0xFFFBE064}, 20, mixedBytes);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int{row.source} << " " << row.oneBitrate);
    uint8_t source[kLameLength] = {};
    std::memcpy(source, "LAME3.100", kLameEncoderLength);
    source[kLameMethodAt] = row.source;
    const PieceFacts facts{row.oneBitrate ? one.data() : mixed.data(),
                           20, row.oneBitrate ? audioBytes : mixedBytes, 0, 0, 0, source, 0};
    uint8_t frame[kMaxFrameLength];
    const uint32_t length = BuildPieceHeader(facts, frame);
    ASSERT_NE(length, 0u);
    const VbrHeader read = ParseVbrHeader(frame, length);
    ASSERT_NE(read.lameOffset, 0u);
    EXPECT_EQ(read.lameExtension[kLameMethodAt], row.written);
  }
}

// Frames of changing bit rates: "Xing"; of one: "Info".
TEST(PieceHeader, XingOnlyWhereTheBitRateChanges) {
  uint64_t audioBytes = 0;
  uint8_t frame[kMaxFrameLength];
  const std::vector<FrameEntry> mixed = Table({kCbr128, 0xFFFBE064, 0xFFFB3064}, 300, audioBytes);
  uint32_t length = BuildPieceHeader({mixed.data(), 300, audioBytes, 0, 0, 0, nullptr, 0}, frame);
  ASSERT_NE(length, 0u);
  EXPECT_EQ(ParseVbrHeader(frame, length).kind, VbrHeader::Xing);
  // Joint stereo frames change their mode extension, not their bit rate.
  const std::vector<FrameEntry> one = Table({kCbr128, 0xFFFB9044}, 300, audioBytes);
  length = BuildPieceHeader({one.data(), 300, audioBytes, 0, 0, 0, nullptr, 0}, frame);
  ASSERT_NE(length, 0u);
  EXPECT_EQ(ParseVbrHeader(frame, length).kind, VbrHeader::Info);
}

// Entry i of the table of contents names the frame that plays at i percent of the piece: that
// frame's first byte lies in the 256th of the piece's bytes that the entry gives. Every frame of
// a stream lasts alike, so the frame that plays at i percent is frame i x count / 100, counted
// here in whole frames. A frame that starts right at a percentage is the one named there (a sum
// of each frame's seconds named frame 0 at 1 percent of a hundred frames); a piece of fewer than
// a hundred frames names a frame for several entries.
TEST(PieceHeader, EachEntryOfTheTableOfContentsNamesTheFrameThatPlaysAtItsPercentage) {
  const struct {
    const char* what;
    std::vector<uint32_t> headers;  // in turn
    uint32_t count;
    uint32_t tocAt;  // behind the header, the side information and four fields of 4 bytes
  } rows[] = {
      {"MPEG-1, one bit rate, 100 frames", {kCbr128}, 100, 4 + 32 + 16},
      {"MPEG-1, three bit rates, 300 frames", {kCbr128, 0xFFFBE064, 0xFFFB3064}, 300, 4 + 32 + 16},
      {"MPEG-1, two bit rates, 7 frames", {0xFFFBE064, kCbr128}, 7, 4 + 32 + 16},
      {"MPEG-1, one frame", {kCbr128}, 1, 4 + 32 + 16},
      {"MPEG-2 mono, two bit rates, 1013 frames", {0xFFF390C4, 0xFFF380C4, 0xFFF380C4}, 1013, 4 + 9 + 16},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t audioBytes = 0;
    const std::vector<FrameEntry> table = Table(row.headers, row.count, audioBytes);
    uint8_t frame[kMaxFrameLength];
    const uint32_t length =
        BuildPieceHeader({table.data(), row.count, audioBytes, 0, 0, 0, nullptr, 0}, frame);
    ASSERT_NE(length, 0u);
    const uint8_t* toc = frame + row.tocAt;
    const uint64_t bytes = length + audioBytes;
    for (uint32_t percent = 0; percent < 100; ++percent) {
      const uint32_t playing = percent * row.count / 100;
      const uint64_t position = length + table[playing].offset - table[0].offset;
      EXPECT_LE(toc[percent] * bytes, 256 * position) << percent;
      EXPECT_LT(256 * position, (toc[percent] + 1) * bytes) << percent;
    }
  }
}

// A source's LAME extension is kept but for the piece's own counts and CRCs, and but for an
// encoder string that some readers pass over: they honour the delay and padding only behind one
// that starts with "LAME".
TEST(PieceHeader, TheSourcesLameExtensionIsKeptButForTheCounts) {
  const struct {
    const char* encoder;  // the source's
    const char* written;
  } rows[] = {
      {"LAME3.99r", "LAME3.99r"},
      {"LAME3.100", "LAME3.100"},
      {"Lavc59.37", kPieceEncoder},
      {"Lavf58.76", kPieceEncoder},
      {"LAM\0\0\0\0\0\0", kPieceEncoder},
  };
  uint64_t audioBytes = 0;
  const std::vector<FrameEntry> table = Table({kCbr128}, 20, audioBytes);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.encoder);
    uint8_t source[36];
    for (int i = 0; i < 36; ++i) source[i] = static_cast<uint8_t>(0xA0 + i);
    std::memcpy(source, row.encoder, kLameEncoderLength);
    uint8_t frame[kMaxFrameLength];
    const PieceFacts facts{table.data(), 20, audioBytes, 0x1234, 0, 2000, source, 0};
    const uint32_t length = BuildPieceHeader(facts, frame);
    ASSERT_NE(length, 0u);
    const uint8_t* lame = frame + 4 + 32 + 120;
    EXPECT_EQ(std::memcmp(lame, row.written, kLameEncoderLength), 0);
    EXPECT_EQ(std::memcmp(lame + 9, source + 9, 12), 0);   // flags, gain, bit rate
    EXPECT_EQ(std::memcmp(lame + 24, source + 24, 4), 0);  // misc, gain, preset
    EXPECT_EQ(BigEndian(lame + 21, 3), 2000u);
    EXPECT_EQ(BigEndian(lame + 32, 2), 0x1234u);
    EXPECT_EQ(BigEndian(lame + 34, 2), UpdateCrc16(0, frame, 4 + 32 + 120 + 34));
  }
}

// No header frame for Layers I and II, and none that would state more than 12 bits of delay.
TEST(PieceHeader, NoneWhereItCannotBeRight) {
  uint64_t audioBytes = 0;
  uint8_t frame[kMaxFrameLength];
  const std::vector<FrameEntry> layer2 = Table({0xFFFDA004}, 10, audioBytes);
  EXPECT_EQ(BuildPieceHeader({layer2.data(), 10, audioBytes, 0, 0, 0, nullptr, 0}, frame), 0u);
  const std::vector<FrameEntry> layer3 = Table({kCbr128}, 10, audioBytes);
  EXPECT_EQ(BuildPieceHeader({layer3.data(), 10, audioBytes, 0, 4096, 0, nullptr, 0}, frame), 0u);
  EXPECT_EQ(BuildPieceHeader({layer3.data(), 10, audioBytes, 0, 0, 4096, nullptr, 0}, frame), 0u);
  EXPECT_NE(BuildPieceHeader({layer3.data(), 10, audioBytes, 0, 4095, 4095, nullptr, 0}, frame), 0u);
}

// The check the encoders' tags carry: CRC-16/ARC of "123456789" is 0xBB3D; eight bytes at a
// time give what one bit at a time gives, for any length and any split of the bytes.
TEST(Crc16, IsTheReflectedCrcOfTheLameTag) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(UpdateCrc16(0, digits, 9), 0xBB3D);
  EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, digits, 4), digits + 4, 5), 0xBB3D);
  const auto bitwise = [](const std::vector<uint8_t>& bytes) {
    uint16_t crc = 0;
    for (const uint8_t byte : bytes) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  std::vector<uint8_t> bytes;
  uint32_t seed = 7;
  for (size_t length = 0; length < 70; ++length) {
    EXPECT_EQ(UpdateCrc16(0, bytes.data(), bytes.size()), bitwise(bytes)) << length;
    const size_t split = length / 3;
    EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, bytes.data(), split), bytes.data() + split, length - split),
              bitwise(bytes));
    seed = seed * 1664525u + 1013904223u;
    bytes.push_back(static_cast<uint8_t>(seed >> 24));
  }
}

}  // namespace

// The check word of a protected frame: the CRC of header bytes 2-3 and the side information, as
// the reference encoder wrote it into an audio frame and into its Info frame (whose side
// information ends in the first two letters of the tag); an unprotected frame is left alone.
TEST(Crc16, TheCheckWordOfAProtectedFrameIsTheEncoders) {
  const std::vector<uint8_t> audio = {
      0xff, 0xfa, 0xb0, 0x64, 0xcc, 0xe8, 0x00, 0x00, 0x05, 0x1e, 0x24, 0xc8, 0x15,
      0x6d, 0xe0, 0x02, 0x00, 0x00, 0x0d, 0x20, 0xa0, 0x00, 0x01, 0x27, 0xa2, 0x13,
      0x08, 0x19, 0xfe, 0x00, 0x08, 0x00, 0x00, 0x34, 0x83, 0x00, 0x00, 0x00};
  std::vector<uint8_t> info(38, 0);
  const uint8_t infoStart[] = {0xff, 0xfa, 0xb0, 0x64, 0xe0, 0x20};
  std::memcpy(info.data(), infoStart, 6);
  info[36] = 'I';
  info[37] = 'n';
  for (const std::vector<uint8_t>& frame : {audio, info}) {
    std::vector<uint8_t> written = frame;
    written[4] = written[5] = 0;
    PutCheckWord(written.data(), 32);
    EXPECT_EQ(written, frame);
  }
  std::vector<uint8_t> unprotected = audio;
  unprotected[1] = 0xfb;
  const std::vector<uint8_t> before = unprotected;
  PutCheckWord(unprotected.data(), 32);
  EXPECT_EQ(unprotected, before);
}
