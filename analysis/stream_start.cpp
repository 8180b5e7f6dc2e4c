#include "analysis/stream_start.h"

#include <cstring>

#include "analysis/tag_layout.h"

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

// "ID3", version (2), flags (1), size (4) in four 7-bit groups, then the tag body, and in an
// ID3v2.4 tag that says so a footer. Each size byte is taken whole, not masked to its seven bits,
// so a byte of 0x80 counts 128; the largest size this gives is 538984575, so the skip always moves
// forward.
bool SkipId3v2Tag(File& file, uint8_t firstBytes[3], uint32_t& consumed, StreamInfo& info) {
  uint8_t header[kId3v2HeaderLength] = {'I', 'D', '3'};
  if (!ReadCounted(file, header + 3, kId3v2HeaderLength - 3, consumed)) return false;
  const uint8_t* size = header + kId3v2SizeAt;
  const uint32_t bodySize = ((size[0] * 128u + size[1]) * 128u + size[2]) * 128u + size[3];
  const bool hasFooter = header[3] == 4 && (header[kId3v2FlagsAt] & kId3v2FooterFlag) != 0;
  const uint32_t skip = bodySize + (hasFooter ? kId3v2FooterLength : 0);
  info.id3v2Length = kId3v2HeaderLength + skip;
  uint64_t ignored;
  // A tag that claims to run past the end of the file makes the next read fall short.
  SeekFile(file, skip, SeekOrigin::Current, ignored);
  consumed += skip;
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

bool FindStreamStart(File& file, uint8_t firstBytes[3], uint32_t& consumed, StreamInfo& info) {
  uint8_t start[3];
  if (!ReadCounted(file, start, 3, consumed)) return false;
  if (Is(start, "ID3")) {
    info.hasId3v2 = 1;
    return SkipId3v2Tag(file, firstBytes, consumed, info);
  }
  if (Is(start, "RIF")) return WalkWaveChunks(file, firstBytes, consumed, info.isWaveEmbedded);
  std::memcpy(firstBytes, start, 3);
  return true;
}

namespace {

// The length of the ID3v1 tag that ends at `end`, or 0 for none.
uint32_t Id3v1Before(File& file, uint32_t streamStart, uint32_t end) {
  uint8_t letters[3];
  if (end - streamStart < kId3v1Length) return 0;
  if (PeekFileBytes(file, end - kId3v1Length, letters, 3) != 3) return 0;
  return Is(letters, "TAG") ? kId3v1Length : 0;
}

// The length of the APEv2 tag whose footer ends at `end`, with its header where the footer says
// it has one and it stands there; 0 for none. The footer's size counts the items and the footer.
uint32_t ApeTagBefore(File& file, uint32_t streamStart, uint32_t end) {
  uint8_t footer[kApeFooterLength];
  const uint32_t room = end - streamStart;
  if (room < kApeFooterLength) return 0;
  if (PeekFileBytes(file, end - kApeFooterLength, footer, kApeFooterLength) != kApeFooterLength ||
      std::memcmp(footer, "APETAGEX", kApeIdLength) != 0) {
    return 0;
  }
  const uint32_t size = LittleEndian32(footer + kApeSizeAt);
  if (size < kApeFooterLength || size > room) return 0;
  if ((LittleEndian32(footer + kApeFlagsAt) & kApeHasHeaderFlag) == 0 ||
      room - size < kApeFooterLength) {
    return size;
  }
  uint8_t header[kApeIdLength];
  const uint32_t headerAt = end - size - kApeFooterLength;
  const bool hasHeader = PeekFileBytes(file, headerAt, header, kApeIdLength) == kApeIdLength &&
                         std::memcmp(header, "APETAGEX", kApeIdLength) == 0;
  return size + (hasHeader ? kApeFooterLength : 0);
}

}  // namespace

bool FindStreamEnd(File& file, uint32_t streamStart, uint32_t fileSize, StreamEnd& end) {
  end = StreamEnd{fileSize, false, false};
  if (fileSize < streamStart) return true;
  // ID3v1 last and the APEv2 tag before it, as taggers write them; or the other way round.
  uint32_t id3v1 = Id3v1Before(file, streamStart, fileSize);
  const uint32_t ape = ApeTagBefore(file, streamStart, fileSize - id3v1);
  if (id3v1 == 0 && ape != 0) id3v1 = Id3v1Before(file, streamStart, fileSize - ape);
  if (file.readError) return false;
  end = StreamEnd{fileSize - id3v1 - ape, id3v1 != 0, ape != 0};
  return true;
}
