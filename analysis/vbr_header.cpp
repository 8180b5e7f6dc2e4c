/*
 * Turns the first entry of a frame table into the stream totals stated in that frame.
 * FindVbrHeader peeks at the bytes at the entry's offset and hands them to ParseVbrHeader, which
 * decodes the frame header first, because the layer, the frame length and the tag position all
 * depend on it. Each later access is checked against that length, so a truncated frame yields
 * fewer fields and not a failure.
 */
#include "analysis/vbr_header.h"

#include <algorithm>
#include <cstring>

#include "analysis/frame_header.h"

namespace {

constexpr uint32_t kFramesFlag = 0x1;
constexpr uint32_t kBytesFlag = 0x2;
constexpr uint32_t kTocFlag = 0x4;
constexpr uint32_t kQualityFlag = 0x8;
constexpr uint32_t kTocLength = 100;
constexpr uint32_t kVbriTagOffset = kHeaderLength + 32;

uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool TagAt(const uint8_t* frame, uint32_t length, uint32_t offset, const char* tag) {
  return offset + 4 <= length && std::memcmp(frame + offset, tag, 4) == 0;
}

// A 32-bit field at `offset`, if the frame holds it whole.
bool FieldAt(const uint8_t* frame, uint32_t length, uint32_t offset, uint32_t& value) {
  // On failure value keeps what it held, so the zeros from VbrHeader{} stand for absent fields.
  if (offset + 4 > length) return false;
  value = BigEndian32(frame + offset);
  return true;
}

// The decoders take an extension whose encoder string they know for one.
bool IsLameExtension(const uint8_t* frame, uint32_t length, uint32_t offset) {
  return offset + kLameExtensionLength <= length &&
         (TagAt(frame, length, offset, "LAME") || TagAt(frame, length, offset, "Lavf") ||
          TagAt(frame, length, offset, "Lavc"));
}

}  // namespace

VbrHeader ParseVbrHeader(const uint8_t* frame, uint32_t available) {
  VbrHeader out{};
  if (available < 4) return out;
  FrameHeader header{};
  DecodeFrameHeader(header, frame);
  if (!ValidateFrameHeader(header) || header.layerIndex != 2) return out;
  // Audio of the following frame may also be in the buffer; the smaller bound keeps it from being
  // taken for tag fields.
  const uint32_t length = std::min(available, static_cast<uint32_t>(header.frameLength));

  // Readers look for the tag right behind the side information, also in a frame with a check
  // word, and that is where the encoders put it; a tag anywhere else goes unseen by players.
  const uint32_t xing = kHeaderLength + SideInfoLength(header);
  const bool isXing = TagAt(frame, length, xing, "Xing");
  if (isXing || TagAt(frame, length, xing, "Info")) {
    out.kind = isXing ? VbrHeader::Xing : VbrHeader::Info;
    uint32_t flags = 0;
    // A frame that ends inside the flags still reports its kind, with no fields.
    if (!FieldAt(frame, length, xing + 4, flags)) return out;
    // next advances for each named field even when that field is cut off. With all four flags set,
    // frames lie at xing + 8, bytes at + 12, the table at + 16, quality at + 116 and the extension
    // at + 120.
    uint32_t next = xing + 8;
    if (flags & kFramesFlag) {
      out.hasFrames = FieldAt(frame, length, next, out.frames);
      next += 4;
    }
    if (flags & kBytesFlag) {
      out.hasBytes = FieldAt(frame, length, next, out.bytes);
      next += 4;
    }
    if (flags & kTocFlag) next += kTocLength;
    if (flags & kQualityFlag) {
      out.hasQuality = FieldAt(frame, length, next, out.quality);
      next += 4;
    }
    if (IsLameExtension(frame, length, next)) {
      out.lameOffset = next;
      std::memcpy(out.lameExtension, frame + next, kLameExtensionLength);
    }
    return out;
  }
  if (TagAt(frame, length, kVbriTagOffset, "VBRI")) {
    out.kind = VbrHeader::Vbri;
    // Tag, version, delay and quality take 4 + 2 + 2 + 2 = 10 bytes; unlike in Xing, bytes precede
    // frames.
    out.hasBytes = FieldAt(frame, length, kVbriTagOffset + 10, out.bytes);
    out.hasFrames = FieldAt(frame, length, kVbriTagOffset + 14, out.frames);
  }
  return out;
}

bool FindVbrHeader(File& file, const FrameEntry* table, uint32_t frameCount, VbrHeader& out) {
  out = VbrHeader{};
  if (frameCount == 0) return true;
  uint8_t frame[kMaxFrameLength];
  const uint32_t got = PeekFileBytes(file, table[0].offset, frame, kMaxFrameLength);
  // A short read without an error is just the end of the file, and what came is parsed.
  if (got < kMaxFrameLength && file.readError) return false;
  out = ParseVbrHeader(frame, got);
  return true;
}
