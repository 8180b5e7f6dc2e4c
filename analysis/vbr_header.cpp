#include "analysis/vbr_header.h"

#include <algorithm>
#include <cstring>

#include "analysis/frame_header.h"

namespace {

constexpr uint32_t kVbriTagOffset = kHeaderLength + kVbriBehindHeader;

uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool TagAt(const uint8_t* frame, uint32_t length, uint32_t offset, const char* tag) {
  return offset + kXingIdLength <= length && std::memcmp(frame + offset, tag, kXingIdLength) == 0;
}

// A 32-bit field at `offset`, if the frame holds it whole.
bool FieldAt(const uint8_t* frame, uint32_t length, uint32_t offset, uint32_t& value) {
  if (offset + kXingFieldLength > length) return false;
  value = BigEndian32(frame + offset);
  return true;
}

// The decoders take an extension whose encoder string they know for one.
bool IsLameExtension(const uint8_t* frame, uint32_t length, uint32_t offset) {
  return offset + kLameLength <= length &&
         (TagAt(frame, length, offset, "LAME") || TagAt(frame, length, offset, "Lavf") ||
          TagAt(frame, length, offset, "Lavc"));
}

// The three bytes at kLameDelayAt: the delay in the first 12 bits, the padding in the last.
void ReadDelayAndPadding(const uint8_t* at, uint32_t& delay, uint32_t& padding) {
  const uint32_t both = static_cast<uint32_t>(at[0]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[2];
  delay = both >> kLameDelayBits;
  padding = both & kMaxDelayOrPadding;
}

}  // namespace

VbrHeader ParseVbrHeader(const uint8_t* frame, uint32_t available) {
  VbrHeader out{};
  if (available < 4) return out;
  FrameHeader header{};
  DecodeFrameHeader(header, frame);
  if (!ValidateFrameHeader(header) || !IsLayer3(header)) return out;
  const uint32_t length = std::min(available, static_cast<uint32_t>(header.frameLength));

  // Readers look for the tag right behind the side information, also in a frame with a check
  // word, and that is where the encoders put it; a tag anywhere else goes unseen by players.
  const uint32_t xing = kHeaderLength + SideInfoLength(header);
  const bool isXing = TagAt(frame, length, xing, "Xing");
  if (isXing || TagAt(frame, length, xing, "Info")) {
    out.kind = isXing ? VbrHeader::Xing : VbrHeader::Info;
    uint32_t flags = 0;
    if (!FieldAt(frame, length, xing + kXingFlagsAt, flags)) return out;
    uint32_t next = xing + kXingFieldsAt;
    if (flags & kXingFramesFlag) {
      out.hasFrames = FieldAt(frame, length, next, out.frames);
      next += kXingFieldLength;
    }
    if (flags & kXingBytesFlag) {
      out.hasBytes = FieldAt(frame, length, next, out.bytes);
      next += kXingFieldLength;
    }
    if (flags & kXingTocFlag) next += kXingTocLength;
    if (flags & kXingQualityFlag) {
      out.hasQuality = FieldAt(frame, length, next, out.quality);
      next += kXingFieldLength;
    }
    if (IsLameExtension(frame, length, next)) {
      out.lameOffset = next;
      std::memcpy(out.lameExtension, frame + next, kLameLength);
      ReadDelayAndPadding(out.lameExtension + kLameDelayAt, out.delay, out.padding);
    }
    return out;
  }
  if (TagAt(frame, length, kVbriTagOffset, "VBRI")) {
    out.kind = VbrHeader::Vbri;
    out.hasBytes = FieldAt(frame, length, kVbriTagOffset + kVbriBytesAt, out.bytes);
    out.hasFrames = FieldAt(frame, length, kVbriTagOffset + kVbriFramesAt, out.frames);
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
