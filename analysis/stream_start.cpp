#include "analysis/stream_start.h"

#include <cstring>

namespace {

// Reads exactly count bytes; what came is added to consumed at once.
bool ReadCounted(File& file, void* destination, uint32_t count, uint32_t& consumed) {
  const uint32_t got = ReadFileBytes(file, destination, count);
  consumed += got;
  return got == count;
}

bool Is(const uint8_t* bytes, const char* letters) {
  return std::memcmp(bytes, letters, std::strlen(letters)) == 0;
}

// "ID3", version (2), flags (1), size (4) in four 7-bit groups, then the tag body. Each size byte
// is taken whole, not masked to its seven bits, so a byte of 0x80 counts 128; the largest size
// this gives is 538984575, so the skip always moves forward.
bool SkipId3v2Tag(File& file, uint8_t firstBytes[3], uint32_t& consumed) {
  uint8_t version[2];
  uint8_t flags[1];
  uint8_t size[4];
  if (!ReadCounted(file, version, 2, consumed)) return false;
  if (!ReadCounted(file, flags, 1, consumed)) return false;
  if (!ReadCounted(file, size, 4, consumed)) return false;
  const uint32_t tagSize = ((size[0] * 128u + size[1]) * 128u + size[2]) * 128u + size[3];
  uint64_t ignored;
  // A tag that claims to run past the end of the file makes the next read fall short.
  SeekFile(file, tagSize, SeekOrigin::Current, ignored);
  consumed += tagSize;
  return ReadCounted(file, firstBytes, 3, consumed);
}

uint32_t LittleEndian32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// "RIFF" size "WAVE", then chunks (identifier, little-endian size, payload, a pad byte after an
// odd size) up to "data", whose payload is the stream. "RIF" has been read.
bool WalkWaveChunks(File& file, uint8_t firstBytes[3], uint32_t& consumed, uint8_t& waveFlag) {
  uint8_t bytes[4];
  if (!ReadCounted(file, bytes, 1, consumed) || bytes[0] != 'F') return false;
  if (!ReadCounted(file, bytes, 4, consumed)) return false;  // RIFF size, not needed
  if (!ReadCounted(file, bytes, 4, consumed) || !Is(bytes, "WAVE")) return false;
  for (;;) {
    if (!ReadCounted(file, bytes, 4, consumed)) return false;
    if (Is(bytes, "data")) break;
    if (!ReadCounted(file, bytes, 4, consumed)) return false;
    // Summed in 64 bits: the pad byte of a size of 0xFFFFFFFF makes a skip of 2^32, not 0.
    const uint64_t skip = static_cast<uint64_t>(LittleEndian32(bytes)) + (bytes[0] & 1u);
    const uint64_t expected = consumed + skip;
    uint64_t position;
    SeekFile(file, static_cast<int64_t>(skip), SeekOrigin::Current, position);
    consumed += static_cast<uint32_t>(skip);
    // A skip whose end does not fit the 32-bit offsets would make consumed wrap and lose track of
    // the file position; it ends the detection. Running past the end of the file is caught by the
    // next read.
    if (position != expected || expected > UINT32_MAX) return false;
  }
  if (!ReadCounted(file, bytes, 4, consumed)) return false;  // the data chunk's size
  if (!ReadCounted(file, firstBytes, 3, consumed)) return false;
  waveFlag = 1;
  return true;
}

}  // namespace

bool FindStreamStart(File& file, uint8_t firstBytes[3], uint32_t& consumed, uint8_t& id3v2Flag,
                     uint8_t& waveFlag) {
  uint8_t start[3];
  if (!ReadCounted(file, start, 3, consumed)) return false;
  if (Is(start, "ID3")) {
    id3v2Flag = 1;
    return SkipId3v2Tag(file, firstBytes, consumed);
  }
  if (Is(start, "RIF")) return WalkWaveChunks(file, firstBytes, consumed, waveFlag);
  std::memcpy(firstBytes, start, 3);
  return true;
}
