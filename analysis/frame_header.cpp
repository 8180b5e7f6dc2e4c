#include "analysis/frame_header.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using BitrateRow = std::array<int32_t, 16>;

// kbit/s by [set][layer row][bitrateIndex]. Set 0: MPEG-1 (ISO/IEC 11172-3, Layers I-III);
// set 1: the lower sampling frequencies of MPEG-2 and MPEG-2.5 (ISO/IEC 13818-3), where Layers II
// and III share a row. Index 0 is free format: the header does not tell the frame's length, so
// ValidateFrameHeader rejects it and no walk can stand still or move back on such a header.
// Index 15 is forbidden (-1).
constexpr std::array<std::array<BitrateRow, 3>, 2> kBitrates = {{
    {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // MPEG-1 L-I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // MPEG-1 L-II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // MPEG-1 L-III
    }},
    {{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},  // MPEG-2/2.5 L-I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},       // MPEG-2/2.5 L-II
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},       // MPEG-2/2.5 L-III
    }},
}};

// Hz by [version row][sampleRateIndex]; index 3 is reserved (-1).
constexpr std::array<std::array<int32_t, 4>, 3> kSampleRates = {{
    {44100, 48000, 32000, -1},  // MPEG-1
    {22050, 24000, 16000, -1},  // MPEG-2
    {11025, 12000, 8000, -1},   // MPEG-2.5
}};

// A frame's audio samples per channel, and the unit its length is counted in, by
// [set][layer row] as for kBitrates (ISO/IEC 11172-3, 2.4.3.1; ISO/IEC 13818-3, 2.4.3.1): the
// frame holds samples / 8 bytes per bit/s and sample, in whole slots, and padding adds one slot.
struct FrameShape {
  uint32_t samples;
  uint32_t slotBytes;
};
constexpr std::array<std::array<FrameShape, 3>, 2> kFrameShapes = {{
    {{{384, 4}, {1152, 1}, {1152, 1}}},  // MPEG-1: Layers I, II, III
    {{{384, 4}, {1152, 1}, {576, 1}}},   // MPEG-2 and 2.5: Layers I, II, III
}};

// Bytes of Layer III side information by [set][single channel] (ISO/IEC 11172-3, 2.4.1.7;
// ISO/IEC 13818-3, 2.4.1.7).
constexpr std::array<std::array<uint32_t, 2>, 2> kSideInfoLengths = {{
    {32, 17},  // MPEG-1: two channels, one
    {17, 9},   // MPEG-2 and 2.5
}};

constexpr int32_t kSync = 2047;
constexpr int32_t kReservedVersion = 1;
constexpr int32_t kReservedLayer = 0;
constexpr int32_t kSingleChannel = 3;

// The tables' rows, in the order of the standards: by the version field (3 MPEG-1, 2 MPEG-2,
// 0 MPEG-2.5), by the layer field (3 Layer I, 2 Layer II, 1 Layer III). For fields not reserved.
constexpr std::array<int32_t, 4> kVersionRows = {2, -1, 1, 0};
int32_t VersionRow(const FrameHeader& header) { return kVersionRows[header.version]; }
int32_t LayerRow(const FrameHeader& header) { return 3 - header.layer; }

int32_t Field(uint8_t byte, uint8_t mask) { return (byte & mask) >> std::countr_zero(mask); }

uint8_t Put(int32_t value, uint8_t mask) {
  return static_cast<uint8_t>((static_cast<uint32_t>(value) << std::countr_zero(mask)) & mask);
}

// The set of kBitrates, kFrameShapes and kSideInfoLengths that applies: 0 MPEG-1, 1 MPEG-2 and 2.5.
int TableSet(const FrameHeader& header) { return IsMpeg1(header) ? 0 : 1; }

const FrameShape& ShapeOf(const FrameHeader& header) {
  return kFrameShapes[TableSet(header)][LayerRow(header)];
}

}  // namespace

void DecodeFrameHeader(FrameHeader& header, const uint8_t* bytes) {
  std::memcpy(&header.raw, bytes, 4);
  header.sync = bytes[0] << std::popcount(kSyncMask) | Field(bytes[1], kSyncMask);
  header.version = Field(bytes[1], kVersionMask);
  header.layer = Field(bytes[1], kLayerMask);
  header.protection = Field(bytes[1], kProtectionMask);
  header.bitrateIndex = Field(bytes[2], kBitrateIndexMask);
  header.sampleRateIndex = Field(bytes[2], kSampleRateIndexMask);
  header.padding = Field(bytes[2], kPaddingMask);
  header.privateBit = Field(bytes[2], kPrivateBitMask);
  header.channelMode = Field(bytes[3], kChannelModeMask);
  header.modeExtension = Field(bytes[3], kModeExtensionMask);
  header.copyright = Field(bytes[3], kCopyrightMask);
  header.original = Field(bytes[3], kOriginalMask);
  header.emphasis = Field(bytes[3], kEmphasisMask);
}

void EncodeFrameHeader(const FrameHeader& header, uint8_t* bytes) {
  bytes[0] = 0xFF;
  bytes[1] = kSyncMask | Put(header.version, kVersionMask) | Put(header.layer, kLayerMask) |
             Put(header.protection, kProtectionMask);
  bytes[2] = Put(header.bitrateIndex, kBitrateIndexMask) |
             Put(header.sampleRateIndex, kSampleRateIndexMask) | Put(header.padding, kPaddingMask) |
             Put(header.privateBit, kPrivateBitMask);
  bytes[3] = Put(header.channelMode, kChannelModeMask) |
             Put(header.modeExtension, kModeExtensionMask) | Put(header.copyright, kCopyrightMask) |
             Put(header.original, kOriginalMask) | Put(header.emphasis, kEmphasisMask);
}

void EncodeHeaderLike(const FrameHeader& like, int32_t bitrateIndex, uint8_t* bytes) {
  FrameHeader header = like;
  header.bitrateIndex = bitrateIndex;
  header.padding = 0;
  header.privateBit = 0;
  header.modeExtension = 0;
  EncodeFrameHeader(header, bytes);
}

bool EncodeHeaderHolding(const FrameHeader& like, int32_t preferredIndex, uint32_t audioBytes,
                         uint8_t* bytes, FrameHeader& header) {
  for (int32_t candidate = 0; candidate <= 14; ++candidate) {
    const int32_t index = candidate == 0 ? preferredIndex : candidate;
    if (index == 0 || index == 15) continue;
    EncodeHeaderLike(like, index, bytes);
    DecodeFrameHeader(header, bytes);
    if (ValidateFrameHeader(header) && AudioDataBytes(header) >= audioBytes) return true;
  }
  return false;
}

bool ValidateFrameHeader(FrameHeader& header) {
  if (header.sync != kSync) return false;
  if (header.version == kReservedVersion) return false;
  if (header.layer == kReservedLayer) return false;

  header.bitrate = kBitrates[TableSet(header)][LayerRow(header)][header.bitrateIndex];
  if (header.bitrate <= 0) return false;  // forbidden (-1) or free format (0)

  header.sampleRate = kSampleRates[VersionRow(header)][header.sampleRateIndex];
  if (header.sampleRate == -1) return false;

  const FrameShape& shape = ShapeOf(header);
  const uint32_t bitsPerSecond = static_cast<uint32_t>(header.bitrate) * 1000;
  const uint32_t slots = shape.samples / 8 * bitsPerSecond / static_cast<uint32_t>(header.sampleRate) /
                         shape.slotBytes;
  header.frameLength =
      static_cast<int32_t>((slots + static_cast<uint32_t>(header.padding)) * shape.slotBytes);
  return true;
}

namespace {

// The table's index: the version and layer bits of the second header byte above the bit-rate
// index, sample-rate index and padding bits of the third.
constexpr uint8_t kKeyMask1 = kVersionMask | kLayerMask;
constexpr uint8_t kKeyMask2 = kBitrateIndexMask | kSampleRateIndexMask | kPaddingMask;
constexpr int kKeyShift1 = std::countr_zero(kKeyMask1);
constexpr int kKeyShift2 = std::countr_zero(kKeyMask2);
constexpr int kKeyBits2 = std::popcount(kKeyMask2);
constexpr uint32_t kFrameSizeKeys = 1u << (std::popcount(kKeyMask1) + kKeyBits2);

uint32_t FrameSizeKey(const uint8_t* bytes) {
  return static_cast<uint32_t>((bytes[1] & kKeyMask1) >> kKeyShift1) << kKeyBits2 |
         static_cast<uint32_t>((bytes[2] & kKeyMask2) >> kKeyShift2);
}

using FrameSizeTable = std::array<FrameSize, kFrameSizeKeys>;

FrameSizeTable MakeFrameSizeTable() {
  FrameSizeTable table{};
  for (uint32_t key = 0; key < kFrameSizeKeys; ++key) {
    const uint8_t bytes[4] = {
        0xFF, static_cast<uint8_t>(kSyncMask | (key >> kKeyBits2) << kKeyShift1),
        static_cast<uint8_t>((key & ((1u << kKeyBits2) - 1)) << kKeyShift2), 0};
    FrameHeader header{};
    DecodeFrameHeader(header, bytes);
    if (ValidateFrameHeader(header)) {
      table[key] = {static_cast<uint16_t>(header.frameLength), static_cast<uint16_t>(header.bitrate)};
    }
  }
  return table;
}

// Made before main, from the constant tables above.
const FrameSizeTable kFrameSizeTable = MakeFrameSizeTable();

}  // namespace

FrameSize LookUpFrameSize(const uint8_t* bytes) {
  if (!HasFrameSync(bytes)) return {0, 0};
  return kFrameSizeTable[FrameSizeKey(bytes)];
}

uint32_t SamplesPerFrame(const FrameHeader& header) { return ShapeOf(header).samples; }

float MpegVersionNumber(const FrameHeader& header) {
  constexpr float kNumbers[3] = {1.0f, 2.0f, 2.5f};
  return kNumbers[VersionRow(header)];
}

uint32_t SampleRateSlot(const FrameHeader& header) {
  return static_cast<uint32_t>(VersionRow(header) * 3 + header.sampleRateIndex);
}

uint32_t SideInfoOffset(const FrameHeader& header) {
  return kHeaderLength + (header.protection == 0 ? kCheckWordLength : 0);
}

uint32_t SideInfoLength(const FrameHeader& header) {
  if (!IsLayer3(header)) return 0;
  return kSideInfoLengths[TableSet(header)][header.channelMode == kSingleChannel ? 1 : 0];
}

uint32_t AudioDataBytes(const FrameHeader& header) {
  const uint32_t before = SideInfoOffset(header) + SideInfoLength(header);
  const auto length = static_cast<uint32_t>(header.frameLength);
  return length > before ? length - before : 0;
}

HeaderPattern ResyncPattern(const uint8_t* lastHeader) {
  constexpr uint8_t kKept2 = kSampleRateIndexMask | kPrivateBitMask;
  return {{lastHeader[0], lastHeader[1], static_cast<uint8_t>(lastHeader[2] & kKept2), 0}};
}

bool MatchesPattern(const uint8_t* bytes, const HeaderPattern& pattern) {
  for (int i = 0; i < 4; ++i) {
    if ((bytes[i] & pattern.bits[i]) != pattern.bits[i]) return false;
  }
  return true;
}

bool ConfirmsHeader(const uint8_t* following, const uint8_t* searched) {
  constexpr uint8_t kSame1 = kVersionMask | kLayerMask;
  constexpr uint8_t kSame2 = kSampleRateIndexMask;
  return LookUpFrameSize(following).length != 0 &&
         ((following[1] ^ searched[1]) & kSame1) == 0 &&
         ((following[2] ^ searched[2]) & kSame2) == 0;
}
