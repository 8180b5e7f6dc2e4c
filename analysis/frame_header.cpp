#include "analysis/frame_header.h"

#include <array>
#include <cstring>

namespace {

using BitrateRow = std::array<int32_t, 16>;

// kbit/s by [set][layerIndex][bitrateIndex]. Set 0: MPEG-1 (ISO/IEC 11172-3, Layers I-III);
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

// Hz by [versionIndex][sampleRateIndex]; index 3 is reserved (-1).
constexpr std::array<std::array<int32_t, 4>, 3> kSampleRates = {{
    {44100, 48000, 32000, -1},  // MPEG-1
    {22050, 24000, 16000, -1},  // MPEG-2
    {11025, 12000, 8000, -1},   // MPEG-2.5
}};

constexpr int32_t kSync = 2047;
constexpr int32_t kReservedVersion = 1;
constexpr int32_t kReservedLayer = 0;

// versionIndex by the header's version field (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5).
constexpr std::array<int32_t, 4> kVersionIndex = {2, -1, 1, 0};

}  // namespace

void DecodeFrameHeader(FrameHeader& header, const uint8_t* bytes) {
  std::memcpy(&header.raw, bytes, 4);
  header.sync = bytes[0] * 8 + (bytes[1] >> 5);
  header.version = (bytes[1] >> 3) & 0x03;
  header.layer = (bytes[1] >> 1) & 0x03;
  header.protection = bytes[1] & 0x01;
  header.bitrateIndex = bytes[2] >> 4;
  header.sampleRateIndex = (bytes[2] >> 2) & 0x03;
  header.padding = (bytes[2] >> 1) & 0x01;
  header.privateBit = bytes[2] & 0x01;
  header.channelMode = bytes[3] >> 6;
  header.modeExtension = (bytes[3] >> 4) & 0x03;
  header.copyright = (bytes[3] >> 3) & 0x01;
  header.original = (bytes[3] >> 2) & 0x01;
  header.emphasis = bytes[3] & 0x03;
}

bool ValidateFrameHeader(FrameHeader& header) {
  if (header.sync != kSync) return false;
  if (header.version == kReservedVersion) return false;
  if (header.layer == kReservedLayer) return false;

  header.versionIndex = kVersionIndex[header.version];
  header.layerIndex = 3 - header.layer;

  const int set = header.versionIndex == 0 ? 0 : 1;
  header.bitrate = kBitrates[set][header.layerIndex][header.bitrateIndex];
  if (header.bitrate <= 0) return false;  // forbidden (-1) or free format (0)

  header.sampleRate = kSampleRates[header.versionIndex][header.sampleRateIndex];
  if (header.sampleRate == -1) return false;

  const uint32_t bitsPerSecond = static_cast<uint32_t>(header.bitrate) * 1000;
  const uint32_t sampleRate = static_cast<uint32_t>(header.sampleRate);
  const uint32_t padding = static_cast<uint32_t>(header.padding);
  uint32_t length;
  if (header.layerIndex == 0) {
    length = (12 * bitsPerSecond / sampleRate + padding) * 4;  // four-byte slots
  } else if (header.layerIndex == 2 && header.versionIndex != 0) {
    length = 72 * bitsPerSecond / sampleRate + padding;
  } else {
    length = 144 * bitsPerSecond / sampleRate + padding;
  }
  header.frameLength = static_cast<int32_t>(length);
  return true;
}

namespace {

// The table's index: bits 4-1 of the second header byte (version and layer) above bits 7-1 of
// the third (bit-rate index, sample-rate index, padding).
constexpr uint32_t kFrameSizeKeys = 1u << 11;

uint32_t FrameSizeKey(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[1] >> 1 & 0x0F) << 7) | static_cast<uint32_t>(bytes[2] >> 1);
}

using FrameSizeTable = std::array<FrameSize, kFrameSizeKeys>;

FrameSizeTable MakeFrameSizeTable() {
  FrameSizeTable table{};
  for (uint32_t key = 0; key < kFrameSizeKeys; ++key) {
    const uint8_t bytes[4] = {0xFF, static_cast<uint8_t>(0xE0 | (key >> 7) << 1),
                              static_cast<uint8_t>((key & 0x7F) << 1), 0};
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
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return {0, 0};
  return kFrameSizeTable[FrameSizeKey(bytes)];
}

uint32_t SamplesPerFrame(const FrameHeader& header) {
  if (header.layerIndex == 0) return 384;
  if (header.layerIndex == 2 && header.versionIndex != 0) return 576;
  return 1152;
}

uint32_t SideInfoLength(const FrameHeader& header) {
  if (header.layerIndex != 2) return 0;
  const bool mono = header.channelMode == 3;
  if (header.versionIndex == 0) return mono ? 17 : 32;
  return mono ? 9 : 17;
}
