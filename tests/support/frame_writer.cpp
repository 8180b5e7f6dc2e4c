/*
 * Composes test streams as byte vectors: small builders return whole pieces, operator+ joins them
 * end to end, and Put lays fields over a frame already made. Frame sizes come from the program's
 * own header decoder through FrameLength, so a header the program rejects throws here before a
 * frame is made of it. Nothing is shared between calls; the builders work on values, and just
 * WriteBytes and ReadBytes touch the disk. Parts that do not fit and failed file access are thrown
 * as exceptions.
 */
#include "tests/support/frame_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "analysis/frame_header.h"

namespace fixture {

Bytes HeaderBytes(uint32_t header) {
  return {static_cast<uint8_t>(header >> 24), static_cast<uint8_t>(header >> 16),
          static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
}

uint32_t FrameLength(uint32_t header) {
  FrameHeader decoded{};
  DecodeFrameHeader(decoded, HeaderBytes(header).data());
  if (!ValidateFrameHeader(decoded)) throw std::invalid_argument("unusable frame header");
  return static_cast<uint32_t>(decoded.frameLength);
}

Bytes Frame(uint32_t header, uint8_t fill) {
  Bytes frame = HeaderBytes(header);
  // resize keeps the four header bytes and fills what it adds: for kCbr128 that is 413 bytes of
  // fill behind the header, 417 in all.
  frame.resize(FrameLength(header), fill);
  return frame;
}

std::vector<FrameEntry> FrameTable(const std::vector<uint32_t>& headers, uint32_t count,
                                   uint32_t start) {
  std::vector<FrameEntry> table(count);
  uint32_t offset = start;
  for (uint32_t i = 0; i < count; ++i) {
    // The headers are taken in rotation, so the list must not be empty unless count is 0. With two
    // headers, frames 0, 2 and 4 get the first.
    const uint32_t header = headers[i % headers.size()];
    const Bytes raw = HeaderBytes(header);
    std::copy(raw.begin(), raw.end(), table[i].rawHeader);
    table[i].offset = offset;
    // Each step is the length of that entry's own header, so mixed sizes stay end to end: three
    // kCbr128 frames from 0 lie at 0, 417 and 834.
    offset += FrameLength(header);
  }
  return table;
}

Bytes Frames(uint32_t header, uint32_t count, uint8_t fill) {
  Bytes frames;
  // Made before the loop, so an unusable header throws even when count is 0.
  const Bytes frame = Frame(header, fill);
  for (uint32_t i = 0; i < count; ++i) frames.insert(frames.end(), frame.begin(), frame.end());
  return frames;
}

Bytes XingFrame(uint32_t header, uint32_t tagOffset, const char tag[4], uint32_t flags,
                uint32_t frames, uint32_t bytes) {
  // The flags are written as given, but just the low four bits bring fields with them. A field
  // left out takes no room, so the later ones move forward.
  Bytes fields = Bytes(tag, tag + 4) + BigEndian32(flags);
  if (flags & 0x1) fields = fields + BigEndian32(frames);
  if (flags & 0x2) fields = fields + BigEndian32(bytes);
  if (flags & 0x4) {
    Bytes toc(100);
    // A straight line through the stream: entry 50 is 128 and entry 99 is 253, so each value fits
    // its byte.
    for (size_t i = 0; i < toc.size(); ++i) toc[i] = static_cast<uint8_t>(i * 256 / 100);
    fields = fields + toc;
  }
  if (flags & 0x8) fields = fields + BigEndian32(75);
  const char* encoder = "LAME3.100";
  // Nine characters, without the terminating zero. With all four fields the part is 129 bytes
  // long, and Put throws when the frame is too short for it behind tagOffset.
  fields = fields + Bytes(encoder, encoder + 9);
  Bytes frame = Frame(header);
  Put(frame, tagOffset, fields);
  return frame;
}

Bytes VbriFrame(uint32_t header, uint32_t frames, uint32_t bytes) {
  const Bytes fields = Bytes{'V', 'B', 'R', 'I', 0, 1, 0x04, 0xB0, 0, 75} + BigEndian32(bytes) +
                       BigEndian32(frames);
  Bytes frame = Frame(header);
  Put(frame, 4 + 32, fields);
  return frame;
}

Bytes ReservoirFrame(uint32_t header, uint32_t mainDataBegin) {
  const bool mpeg1 = (header >> 19 & 0x3) == 0x3;
  const bool checkWord = (header >> 16 & 0x1) == 0;
  Bytes frame = Frame(header, 0xFF);
  const size_t at = checkWord ? 6 : 4;
  if (mpeg1) {
    // The nine bits straddle two bytes: the upper eight fill the first, and the lowest becomes the
    // top bit of the second, whose other seven bits stay set. 300 gives 0x96 0x7F, 301 gives 0x96
    // 0xFF. Values above 511 lose their upper bits.
    Put(frame, at, {static_cast<uint8_t>(mainDataBegin >> 1),
                    static_cast<uint8_t>((mainDataBegin & 1) << 7 | 0x7F)});
  } else {
    Put(frame, at, {static_cast<uint8_t>(mainDataBegin)});
  }
  return frame;
}

Bytes SideInfoFrame(uint32_t header, const std::vector<GranuleFields>& blocks) {
  Bytes frame = Frame(header);
  size_t at = 32;  // in bits
  // Writes the highest bit first and moves at along by width. It sets bits but clears none, so it
  // relies on the frame's zero fill, and each field may be written once. Bits of value above width
  // are dropped.
  auto put = [&](uint32_t value, uint32_t width) {
    for (uint32_t i = width; i-- > 0; ++at) {
      if ((value >> i) & 1) frame[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
    }
  };
  const bool mpeg1 = (header >> 19 & 0x3) == 0x3;
  const bool mono = (header >> 6 & 0x3) == 0x3;
  // Steps over the 16-bit check word, which stays zero.
  if ((header >> 16 & 0x1) == 0) at += 16;
  // main_data_begin, the private bits and, in MPEG-1, the scalefactor selection of each channel.
  at += mpeg1 ? (mono ? 18 : 20) : (mono ? 9 : 10);
  for (const GranuleFields& block : blocks) {
    const size_t start = at;
    put(block.audioBits, 12);
    put(block.bigValues, 9);
    put(block.gain, 8);
    put(block.compress, mpeg1 ? 4 : 9);
    put(block.switching ? 1 : 0, 1);
    // Both branches take 22 bits, so scalefac_scale lands in the same place whether the window
    // switches or not.
    if (block.switching) {
      put(2 << 1, 3);  // block_type 2, mixed_block_flag 0
      put(block.firstTable, 5);
      put(block.table, 5);
      at += 9;  // subblock_gain
    } else {
      put(block.firstTable, 5);
      at += 5;
      put(block.table, 5);
      put(block.region0, 4);
      put(block.region1, 3);
    }
    at += mpeg1 ? 1 : 0;  // preflag
    put(block.scaled ? 1 : 0, 1);
    // Counted from start, not from the last field: 58 bits have been passed in MPEG-1 and 62
    // otherwise, and the block's last bit stays zero. In an MPEG-1 stereo frame without check word
    // the blocks begin at bits 52, 111, 170 and 229.
    at = start + (mpeg1 ? 59 : 63);       // the rest of the block
  }
  return frame;
}

Bytes Id3v2Tag(uint32_t bodySize) {
  // Four groups of seven bits hold sizes up to 0x0FFFFFFF, and the ten header bytes are not
  // counted. A body of 200 bytes is written 0, 0, 1, 72.
  const Bytes header = {'I', 'D', '3', 3, 0, 0,
                        static_cast<uint8_t>(bodySize >> 21 & 0x7F),
                        static_cast<uint8_t>(bodySize >> 14 & 0x7F),
                        static_cast<uint8_t>(bodySize >> 7 & 0x7F),
                        static_cast<uint8_t>(bodySize & 0x7F)};
  return header + Repeat(0, bodySize);
}

Bytes Id3v1Tag() { return Bytes{'T', 'A', 'G'} + Repeat(' ', 125); }

static Bytes LittleEndian32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes ApeTag(const Bytes& items, bool withHeader) {
  constexpr uint32_t kHasHeader = 0x80000000, kIsHeader = 0x20000000;
  // The header is left out of this size even when there is one; both parts carry the same number.
  const auto size = static_cast<uint32_t>(items.size() + 32);  // the items and the footer
  const auto part = [&](uint32_t flags) {
    // Each part is 32 bytes. The item count is fixed at 1, so items should hold a single item for
    // the tag to describe it rightly.
    return Bytes{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'} + LittleEndian32(2000) + LittleEndian32(size) +
           LittleEndian32(1) + LittleEndian32(flags) + Repeat(0, 8);
  };
  const uint32_t flags = withHeader ? kHasHeader : 0;
  return (withHeader ? part(flags | kIsHeader) : Bytes{}) + items + part(flags);
}

Bytes Chunk(const char identifier[4], const Bytes& payload) {
  Bytes chunk(identifier, identifier + 4);
  // The size is that of the payload alone: three bytes give a size of 3 but a chunk of 12 bytes,
  // with the pad byte.
  chunk = chunk + LittleEndian32(static_cast<uint32_t>(payload.size())) + payload;
  if (payload.size() % 2 == 1) chunk.push_back(0);
  return chunk;
}

Bytes Wave(const Bytes& stream) {
  // These bytes are the same whatever stream holds, so they need not agree with its frames.
  const Bytes format = {0x55, 0, 2, 0, 0x44, 0xAC, 0, 0, 0, 0x7D, 0, 0, 1, 0, 0, 0};
  const Bytes body = Bytes{'W', 'A', 'V', 'E'} + Chunk("fmt ", format) + Chunk("data", stream);
  // The RIFF size counts "WAVE" and both chunks but not the eight bytes before them. The stream
  // begins at byte 44.
  return Bytes{'R', 'I', 'F', 'F'} + LittleEndian32(static_cast<uint32_t>(body.size())) + body;
}

// Bytes is a standard vector, so argument lookup does not find this operator from outside the
// namespace; callers there need a using declaration. Each use copies both sides.
Bytes operator+(const Bytes& left, const Bytes& right) {
  Bytes joined(left.size() + right.size());
  std::copy(left.begin(), left.end(), joined.begin());
  std::copy(right.begin(), right.end(), joined.begin() + static_cast<std::ptrdiff_t>(left.size()));
  return joined;
}

Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

Bytes Repeated(uint32_t count, const Bytes& bytes) {
  Bytes all;
  for (uint32_t i = 0; i < count; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
  return all;
}

Bytes LevelFrame(uint32_t gain) {
  // The first granule's two channels carry the level and the second granule is empty. gain must be
  // 10 to 255: below 10 the unsigned subtraction wraps, and above 255 the field drops the upper
  // bits.
  return SideInfoFrame(kCbr128, {{500, 50, gain, 1}, {500, 50, gain - 10, 1}, {0, 0, 0}, {0, 0, 0}});
}

Bytes BigEndian32(uint32_t value) { return HeaderBytes(value); }

void Put(Bytes& bytes, size_t offset, const Bytes& part) {
  // Checked before the copy, so a part that does not fit leaves bytes unchanged. A part that ends
  // exactly at the end is allowed.
  if (offset + part.size() > bytes.size()) throw std::invalid_argument("part does not fit");
  std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open stays failed, so this one check covers the opening as well as the
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators pass each byte on, white space too; an empty file gives an empty
  // vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


}  // namespace fixture
