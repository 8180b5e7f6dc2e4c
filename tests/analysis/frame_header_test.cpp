#include "analysis/frame_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "tests/support/frame_writer.h"

namespace {

FrameHeader Decoded(uint32_t word) {
  FrameHeader header{};
  DecodeFrameHeader(header, fixture::HeaderBytes(word).data());
  return header;
}

struct Example {
  uint32_t bytes;
  int version, layer, protection, bitrateIndex, sampleRateIndex, padding, channelMode;
  int bitrate, sampleRate, frameLength;
  uint32_t samplesPerFrame;
};

constexpr Example kExamples[] = {
    // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo; with and without padding.
    {0xFFFB9064, 3, 1, 1, 9, 0, 0, 1, 128, 44100, 417, 1152},
    {0xFFFB9264, 3, 1, 1, 9, 0, 1, 1, 128, 44100, 418, 1152},
    // MPEG-2 Layer III, 64 kbit/s, 22050 Hz, single channel.
    {0xFFF380C4, 2, 1, 1, 8, 0, 0, 3, 64, 22050, 208, 576},
    // MPEG-2.5 Layer III, 64 kbit/s, 8000 Hz.
    {0xFFE388C4, 0, 1, 1, 8, 2, 0, 3, 64, 8000, 576, 576},
    // MPEG-1 Layer I, 32 kbit/s, 44100 Hz; padding adds a four-byte slot.
    {0xFFFF10C4, 3, 3, 1, 1, 0, 0, 3, 32, 44100, 32, 384},
    {0xFFFF12C4, 3, 3, 1, 1, 0, 1, 3, 32, 44100, 36, 384},
    // MPEG-2.5 Layer II, 160 kbit/s, 8000 Hz, padded: the longest frame there is.
    {0xFFE5EA00, 0, 2, 1, 14, 2, 1, 0, 160, 8000, 2881, 1152},
};

TEST(FrameHeader, ExamplesDecodeAndValidate) {
  for (const Example& e : kExamples) {
    SCOPED_TRACE(testing::Message() << std::hex << e.bytes);
    FrameHeader h = Decoded(e.bytes);
    EXPECT_EQ(h.sync, 2047);
    EXPECT_EQ(h.version, e.version);
    EXPECT_EQ(h.layer, e.layer);
    EXPECT_EQ(h.protection, e.protection);
    EXPECT_EQ(h.bitrateIndex, e.bitrateIndex);
    EXPECT_EQ(h.sampleRateIndex, e.sampleRateIndex);
    EXPECT_EQ(h.padding, e.padding);
    EXPECT_EQ(h.channelMode, e.channelMode);
    ASSERT_TRUE(ValidateFrameHeader(h));
    EXPECT_EQ(h.bitrate, e.bitrate);
    EXPECT_EQ(h.sampleRate, e.sampleRate);
    EXPECT_EQ(h.frameLength, e.frameLength);
    EXPECT_EQ(SamplesPerFrame(h), e.samplesPerFrame);
  }
}

// The version and the layer, as the program asks for them, from every version and layer field; and
// a slot for each of the nine sample rates, each slot with one rate.
TEST(FrameHeader, VersionAndLayerAreAskedOfTheHeadersFields) {
  const struct {
    uint32_t field;
    bool isMpeg1;
    float number;
  } versions[] = {{3, true, 1.0f}, {2, false, 2.0f}, {0, false, 2.5f}};
  const struct {
    uint32_t field;
    bool isLayer3;
    int32_t number;
  } layers[] = {{3, false, 1}, {2, false, 2}, {1, true, 3}};
  std::array<int32_t, 9> rateOfSlot{};
  for (const auto& version : versions) {
    for (const auto& layer : layers) {
      for (uint32_t rateIndex = 0; rateIndex < 3; ++rateIndex) {
        const uint32_t word = 0xFFE19000 | version.field << 19 | layer.field << 17 | rateIndex << 10;
        SCOPED_TRACE(testing::Message() << std::hex << word);
        FrameHeader h = Decoded(word);
        ASSERT_TRUE(ValidateFrameHeader(h));
        EXPECT_EQ(IsMpeg1(h), version.isMpeg1);
        EXPECT_EQ(MpegVersionNumber(h), version.number);
        EXPECT_EQ(IsLayer3(h), layer.isLayer3);
        EXPECT_EQ(LayerNumber(h), layer.number);
        const uint32_t slot = SampleRateSlot(h);
        ASSERT_LT(slot, 9u);
        if (rateOfSlot[slot] == 0) rateOfSlot[slot] = h.sampleRate;
        EXPECT_EQ(rateOfSlot[slot], h.sampleRate);
      }
    }
  }
  EXPECT_EQ(std::count(rateOfSlot.begin(), rateOfSlot.end(), 0), 0);  // nine rates, nine slots
}

TEST(FrameHeader, DecodesEveryFieldOfTheLastTwoBytes) {
  // FF FB 90 64: mode extension 2, original set, the other bits clear.
  FrameHeader h = Decoded(0xFFFB9064);
  EXPECT_EQ(h.privateBit, 0);
  EXPECT_EQ(h.modeExtension, 2);
  EXPECT_EQ(h.copyright, 0);
  EXPECT_EQ(h.original, 1);
  EXPECT_EQ(h.emphasis, 0);
  const uint8_t raw[4] = {0xFF, 0xFB, 0x90, 0x64};
  EXPECT_EQ(std::memcmp(&h.raw, raw, 4), 0);
  // Every bit of bytes 2 and 3 set.
  h = Decoded(0xFFFBFFFF);
  EXPECT_EQ(h.bitrateIndex, 15);
  EXPECT_EQ(h.sampleRateIndex, 3);
  EXPECT_EQ(h.padding, 1);
  EXPECT_EQ(h.privateBit, 1);
  EXPECT_EQ(h.channelMode, 3);
  EXPECT_EQ(h.modeExtension, 3);
  EXPECT_EQ(h.copyright, 1);
  EXPECT_EQ(h.original, 1);
  EXPECT_EQ(h.emphasis, 3);
}

// What each rejection leaves in the derived fields, starting from a validated FF FB 90 64
// (128 kbit/s, 44100 Hz, 417 bytes).
struct Rejection {
  const char* what;
  uint32_t bytes;
  int bitrate, sampleRate, frameLength;
};

constexpr Rejection kRejections[] = {
    {"sync", 0xFFDB9064, 128, 44100, 417},
    {"TAG", 0x54414720, 128, 44100, 417},
    {"reserved version", 0xFFEB9064, 128, 44100, 417},
    {"reserved layer", 0xFFF99064, 128, 44100, 417},
    {"forbidden bit rate, MPEG-2 Layer I", 0xFFF7F064, -1, 44100, 417},
    {"free format, MPEG-2.5 Layer II", 0xFFE50064, 0, 44100, 417},
    {"reserved sample rate, MPEG-2 Layer II", 0xFFF59C64, 80, -1, 417},
};

TEST(FrameHeader, RejectionsLeaveTheDerivedFieldsAsDocumented) {
  for (const Rejection& r : kRejections) {
    SCOPED_TRACE(r.what);
    FrameHeader h = Decoded(0xFFFB9064);
    ASSERT_TRUE(ValidateFrameHeader(h));
    DecodeFrameHeader(h, fixture::HeaderBytes(r.bytes).data());
    EXPECT_FALSE(ValidateFrameHeader(h));
    EXPECT_EQ(h.bitrate, r.bitrate);
    EXPECT_EQ(h.sampleRate, r.sampleRate);
    EXPECT_EQ(h.frameLength, r.frameLength);
  }
}

TEST(FrameHeader, TagBytesAreRejectedForTheirSyncAndReplaceTheDecodedFields) {
  FrameHeader h = Decoded(0xFFFB9064);
  ASSERT_TRUE(ValidateFrameHeader(h));
  DecodeFrameHeader(h, reinterpret_cast<const uint8_t*>("TAGx"));
  EXPECT_EQ(h.sync, 674);
  EXPECT_EQ(h.channelMode, 'x' >> 6);
  EXPECT_FALSE(ValidateFrameHeader(h));
}

// The bit rates of ISO/IEC 11172-3 and ISO/IEC 13818-3 (kbit/s, indices 1 to 14).
constexpr std::array<std::array<int, 14>, 6> kStandardBitrates = {{
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // LSF Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // LSF Layer II
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // LSF Layer III
}};
constexpr std::array<std::array<int, 3>, 3> kStandardSampleRates = {{
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}}};

// Every usable header: the fields follow the standard's tables and the frame holds
// samples / 8 bytes per bit/s and sample, in whole slots (4 bytes in Layer I, 1 otherwise).
TEST(FrameHeader, EveryUsableHeaderHasTheStandardsFrameLength) {
  constexpr int kVersionField[3] = {3, 2, 0};  // by versionIndex
  int longest = 0, shortest = 1 << 30, over2048 = 0, usable = 0;
  for (int versionIndex = 0; versionIndex < 3; ++versionIndex) {
    for (int layerIndex = 0; layerIndex < 3; ++layerIndex) {
      for (int bitrateIndex = 0; bitrateIndex < 16; ++bitrateIndex) {
        for (int sampleRateIndex = 0; sampleRateIndex < 4; ++sampleRateIndex) {
          for (int padding = 0; padding < 2; ++padding) {
            const uint32_t word = 0xFFE00000u | kVersionField[versionIndex] << 19 |
                                  (3 - layerIndex) << 17 | 1 << 16 | bitrateIndex << 12 |
                                  sampleRateIndex << 10 | padding << 9;
            FrameHeader h = Decoded(word);
            const bool usable_ = bitrateIndex != 0 && bitrateIndex != 15 && sampleRateIndex != 3;
            ASSERT_EQ(ValidateFrameHeader(h), usable_) << std::hex << word;
            if (!usable_) continue;
            ++usable;
            const int row = (versionIndex == 0 ? 0 : 3) + layerIndex;
            const int bitrate = kStandardBitrates[row][bitrateIndex - 1];
            const int sampleRate = kStandardSampleRates[versionIndex][sampleRateIndex];
            ASSERT_EQ(h.bitrate, bitrate);
            ASSERT_EQ(h.sampleRate, sampleRate);
            const int samples = layerIndex == 0 ? 384 : (layerIndex == 2 && versionIndex != 0) ? 576 : 1152;
            ASSERT_EQ(SamplesPerFrame(h), static_cast<uint32_t>(samples));
            const int slot = layerIndex == 0 ? 4 : 1;
            const long long slots = static_cast<long long>(samples) / 8 * bitrate * 1000 / sampleRate / slot;
            ASSERT_EQ(h.frameLength, (slots + padding) * slot) << std::hex << word;
            longest = std::max(longest, h.frameLength);
            shortest = std::min(shortest, h.frameLength);
            if (h.frameLength > 2048) {
              ++over2048;
              // Only MPEG-2.5 Layer II at 8000 Hz from 128 kbit/s, or at 11025 Hz at 160 kbit/s.
              EXPECT_EQ(versionIndex, 2);
              EXPECT_EQ(layerIndex, 1);
              EXPECT_TRUE((sampleRate == 8000 && bitrate >= 128) || (sampleRate == 11025 && bitrate == 160));
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(usable, 3 * 3 * 14 * 3 * 2);
  EXPECT_EQ(longest, static_cast<int>(kMaxFrameLength));
  EXPECT_EQ(shortest, 24);
  EXPECT_GT(over2048, 0);
}

// The walk's lookup says what the decoder and the validation say, whatever the header bytes.
TEST(FrameHeader, TheLookedUpSizeIsTheValidatedOne) {
  for (uint32_t first : {0xFFu, 0xFEu, 0x7Fu}) {
    for (uint32_t middle = 0; middle < 0x10000; ++middle) {
      for (uint32_t last : {0x00u, 0xC4u}) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(first), static_cast<uint8_t>(middle >> 8),
                                  static_cast<uint8_t>(middle), static_cast<uint8_t>(last)};
        FrameHeader header{};
        DecodeFrameHeader(header, bytes);
        const FrameSize size = LookUpFrameSize(bytes);
        if (ValidateFrameHeader(header)) {
          ASSERT_EQ(size.length, header.frameLength) << std::hex << middle;
          ASSERT_EQ(size.bitrate, header.bitrate) << std::hex << middle;
        } else {
          ASSERT_EQ(size.length, 0) << std::hex << first << " " << middle;
        }
      }
    }
  }
}

// The two rules by which headers belong to one stream, side by side: the search after lost frames
// looks for the bits that the last accepted header has set in its sync, version, layer, protection
// bit, sample-rate index and private bit; a searched header is confirmed by a usable one behind
// its frame with the same version, layer and sample-rate index.
TEST(FrameHeader, TheSameStreamRules) {
  struct Row {
    const char* what;
    uint32_t before;     // the last accepted header, or the searched one
    uint32_t candidate;  // the candidate, or the header behind the searched one's frame
    bool matches, confirms;
  };
  const Row rows[] = {
      {"the same header", 0xFFFB9064, 0xFFFB9064, true, true},
      {"another mode extension", 0xFFFB9064, 0xFFFB9054, true, true},
      {"another bit rate and padding", 0xFFFB9064, 0xFFFBA264, true, true},
      {"a check word: the protection bit clear", 0xFFFB9064, 0xFFFA9064, false, true},
      {"48000 Hz behind 44100 Hz: no bit of its index is asked", 0xFFFB9064, 0xFFFB9464, true, false},
      {"44100 Hz behind 32000 Hz lacks the index's bit", 0xFFFB9864, 0xFFFB9064, false, false},
      {"MPEG-2 behind MPEG-1", 0xFFFB9064, 0xFFF39064, false, false},
      {"Layer II behind Layer III", 0xFFFB9064, 0xFFFD9064, false, false},
      {"Layer I behind Layer III: every bit asked is set", 0xFFFB9064, 0xFFFF9064, true, false},
      {"the forbidden bit rate: matches, confirms nothing", 0xFFFB9064, 0xFFFBF064, true, false},
      {"the private bit asked for", 0xFFFB9164, 0xFFFB9064, false, true},
      {"TAG", 0xFFFB9064, 0x54414720, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fixture::Bytes before = fixture::HeaderBytes(row.before);
    const fixture::Bytes candidate = fixture::HeaderBytes(row.candidate);
    EXPECT_EQ(MatchesPattern(candidate.data(), ResyncPattern(before.data())), row.matches);
    EXPECT_EQ(ConfirmsHeader(candidate.data(), before.data()), row.confirms);
  }
}

TEST(FrameHeader, TheFrameSyncIsTheFirstElevenBits) {
  for (const uint32_t word : {0xFFE00000u, 0xFFFB9064u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(HasFrameSync(fixture::HeaderBytes(word).data())) << std::hex << word;
    EXPECT_TRUE(MatchesPattern(fixture::HeaderBytes(word).data(), kSyncPattern));
  }
  for (const uint32_t word : {0xFFC00000u, 0xFEFB9064u, 0x7FFB9064u, 0x54414720u}) {
    EXPECT_FALSE(HasFrameSync(fixture::HeaderBytes(word).data())) << std::hex << word;
    EXPECT_FALSE(MatchesPattern(fixture::HeaderBytes(word).data(), kSyncPattern));
  }
}

// Every combination of the fields is written back as the four bytes it was read from.
TEST(FrameHeader, EncodingGivesBackTheBytesDecoded) {
  for (uint32_t middle = 0; middle < 0x10000; ++middle) {
    for (const uint32_t last : {0x00u, 0x5Au, 0xA5u, 0xFFu}) {
      const uint32_t word = 0xFFE00000u | (middle & 0x1FFF) << 8 | last;
      const fixture::Bytes bytes = fixture::HeaderBytes(word);
      FrameHeader header{};
      DecodeFrameHeader(header, bytes.data());
      uint8_t encoded[4];
      EncodeFrameHeader(header, encoded);
      ASSERT_EQ(fixture::Bytes(encoded, encoded + 4), bytes) << std::hex << word;
    }
  }
}

// A header the program writes into a stream: the stream's, at another bit rate, its check word
// kept, with no padding, no private bit and mode extension 0.
TEST(FrameHeader, AHeaderLikeAnother) {
  struct Row { uint32_t like; int32_t bitrateIndex; uint32_t made; };
  const Row rows[] = {
      {0xFFFA9164, 5, 0xFFFA5044},  // the check word stays; private bit and mode extension 2 go
      {0xFFFB9264, 9, 0xFFFB9044},  // the padding and mode extension 2 go
      {0xFFE388CF, 14, 0xFFE3E8CF},  // MPEG-2.5, single channel, copyright, original, emphasis
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.like);
    uint8_t made[4];
    EncodeHeaderLike(Decoded(row.like), row.bitrateIndex, made);
    EXPECT_EQ(fixture::Bytes(made, made + 4), fixture::HeaderBytes(row.made));
  }
}

// A header the program writes whose frame holds a given count of audio data bytes: at the
// preferred bit rate where its frame holds them, else at the smallest that does.
TEST(FrameHeader, AHeaderLikeAnotherThatHoldsSomeBytes) {
  struct Row { int32_t preferred; uint32_t audioBytes; bool found; int32_t bitrateIndex; };
  const Row rows[] = {
      {9, 379, true, 9},     // 128 kbit/s: 417 bytes, 38 of them header, check word, side information
      {9, 380, true, 10},    // 160 kbit/s holds one more
      {0, 100, true, 3},     // 32 and 40 kbit/s hold 66 and 92
      {1, 66, true, 1},
      {0, 1006, true, 14},   // 320 kbit/s: 1044 bytes
      {9, 1007, false, 0},
  };
  const FrameHeader like = Decoded(0xFFFA9164);  // a check word, kept, and a private bit, not
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.preferred << ", " << row.audioBytes);
    uint8_t bytes[4];
    FrameHeader header{};
    ASSERT_EQ(EncodeHeaderHolding(like, row.preferred, row.audioBytes, bytes, header), row.found);
    if (!row.found) continue;
    uint8_t expected[4];
    EncodeHeaderLike(like, row.bitrateIndex, expected);
    EXPECT_EQ(fixture::Bytes(bytes, bytes + 4), fixture::Bytes(expected, expected + 4));
    EXPECT_EQ(header.bitrateIndex, row.bitrateIndex);
    EXPECT_GE(AudioDataBytes(header), row.audioBytes);
  }
}

// Where Layer III side information begins and how long it is.
TEST(FrameHeader, SideInformation) {
  struct Row { uint32_t header; uint32_t offset, length; };
  const Row rows[] = {
      {0xFFFB9064, 4, 32},  // MPEG-1, joint stereo
      {0xFFFB90C4, 4, 17},  // MPEG-1, single channel
      {0xFFFA9064, 6, 32},  // a check word in front of it
      {0xFFF380C4, 4, 9},   // MPEG-2, single channel
      {0xFFE38804, 4, 17},  // MPEG-2.5, stereo
      {0xFFFD9064, 4, 0},   // Layer II has none
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.header);
    FrameHeader header = Decoded(row.header);
    ASSERT_TRUE(ValidateFrameHeader(header));
    EXPECT_EQ(SideInfoOffset(header), row.offset);
    EXPECT_EQ(SideInfoLength(header), row.length);
  }
}

}  // namespace
