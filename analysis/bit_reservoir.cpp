/*
 * Extracts main_data_begin from a frame: ReadMainDataBegin peeks only the bytes up to FieldEnd and
 * hands them to MainDataBegin for decoding.
 */
#include "analysis/bit_reservoir.h"

namespace {

// The header, the check word and the two bytes that hold main_data_begin.
constexpr uint32_t kLongestReach = kHeaderLength + kCheckWordLength + 2;

// main_data_begin opens the side information.
uint32_t FieldEnd(const FrameHeader& header) {
  return SideInfoOffset(header) + (IsMpeg1(header) ? 2 : 1);
}

}  // namespace

uint32_t MainDataBegin(const FrameHeader& header, const uint8_t* frameStart, uint32_t available) {
  if (!IsLayer3(header) || FieldEnd(header) > available) return 0;
  const uint8_t* field = frameStart + SideInfoOffset(header);
  if (!IsMpeg1(header)) return field[0];
  // The first byte holds the upper eight bits, the second's top bit the lowest: 0x80 0x80 gives
  // 256 | 1 = 257.
  return static_cast<uint32_t>(field[0]) << 1 | field[1] >> 7;
}

bool ReadMainDataBegin(File& file, const FrameEntry& entry, uint32_t& borrowed) {
  FrameHeader header{};
  DecodeFrameHeader(header, entry.rawHeader);
  if (!ValidateFrameHeader(header)) return false;
  // A rejected header leaves borrowed untouched; from here on it is 0, even when the peek below
  // falls short.
  borrowed = 0;
  if (!IsLayer3(header)) return true;
  uint8_t bytes[kLongestReach];
  const uint32_t needed = FieldEnd(header);
  if (PeekFileBytes(file, entry.offset, bytes, needed) != needed) return false;
  borrowed = MainDataBegin(header, bytes, needed);
  return true;
}
