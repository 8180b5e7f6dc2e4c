#pragma once
// Builds MPEG streams, tags and WAVE wrappers in memory, and writes them to files.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

// The frame most tests are made of: MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo, no
// check word. 417 bytes, 1152 samples (26.1 ms).
inline constexpr uint32_t kCbr128 = 0xFFFB9064;

// A header given as its four bytes read as a big-endian word: 0xFFFB9064 is FF FB 90 64.
Bytes HeaderBytes(uint32_t header);
uint32_t FrameLength(uint32_t header);

// One frame: the header and a body of `fill` bytes, as long as the header says.
Bytes Frame(uint32_t header, uint8_t fill = 0x00);
Bytes Frames(uint32_t header, uint32_t count, uint8_t fill = 0x00);
// The frame table of count frames with these headers in turn, laid end to end from offset start,
// as the scan would make it of such a stream: for the routines that read only the table.
std::vector<FrameEntry> FrameTable(const std::vector<uint32_t>& headers, uint32_t count,
                                   uint32_t start = 0);

// A first frame as encoders write it: a Layer III frame of zeros with `tag` ("Xing" or "Info") at
// tagOffset bytes from the frame's start, then big-endian the flags and the fields they name, in
// order: frames (bit 0), bytes (bit 1), a 100-byte table of contents (bit 2), quality (bit 3); then
// the encoder's name, as LAME writes it.
Bytes XingFrame(uint32_t header, uint32_t tagOffset, const char tag[4], uint32_t flags,
                uint32_t frames, uint32_t bytes);
// A frame with "VBRI" 32 bytes behind the header, then version 1, delay, quality, bytes, frames.
Bytes VbriFrame(uint32_t header, uint32_t frames, uint32_t bytes);
// A Layer III frame whose side information begins with mainDataBegin (9 bits in MPEG-1, 8 in
// MPEG-2 and 2.5), behind the check word when the protection bit is 0. Every other bit of the
// frame's body is set, so that a reader taking a bit too many or a byte too early is seen.
Bytes ReservoirFrame(uint32_t header, uint32_t mainDataBegin);
// The fields of a Layer III granule's side information for one channel that its level is read
// from.
struct GranuleFields {
  uint32_t audioBits;       // part2_3_length, 12 bits
  uint32_t bigValues;       // 9 bits
  uint32_t gain;            // global_gain, 8 bits
  uint32_t table = 0;       // table_select of the last region (the third, or the second when the
                            // window switches), 5 bits
  bool switching = false;   // window_switching_flag, with block_type 2 behind it
  uint32_t firstTable = 0;  // table_select of the first region; the second's (of three) is 0
  uint32_t compress = 0;    // scalefac_compress, 4 bits in MPEG-1, 9 in MPEG-2 and 2.5
  bool scaled = false;      // scalefac_scale
  uint32_t region0 = 0;     // region0_count and region1_count, when the window does not switch
  uint32_t region1 = 0;
};
// A Layer III frame of zeros whose side information holds these fields, granule by granule and
// channel by channel (two granules in MPEG-1, one in MPEG-2 and 2.5), behind the check word when
// the protection bit is 0.
Bytes SideInfoFrame(uint32_t header, const std::vector<GranuleFields>& blocks);

// An ID3v2.3 tag with a body of bodySize zero bytes (size written in 7-bit groups).
Bytes Id3v2Tag(uint32_t bodySize);
// A 128-byte ID3v1 tag.
Bytes Id3v1Tag();
// An APEv2 tag around the given item bytes: its footer, and in front a header where asked.
Bytes ApeTag(const Bytes& items, bool withHeader);
// A RIFF chunk: identifier, little-endian size, payload and the pad byte of an odd size.
Bytes Chunk(const char identifier[4], const Bytes& payload);
// A WAVE file: "RIFF" size "WAVE", a 16-byte "fmt " chunk (format 0x55), then "data" with stream.
Bytes Wave(const Bytes& stream);

Bytes operator+(const Bytes& left, const Bytes& right);
Bytes Repeat(uint8_t value, size_t count);
// count copies of bytes, one after the other.
Bytes Repeated(uint32_t count, const Bytes& bytes);

// A kCbr128 frame whose level is known: its loudest block has this gain and 92 lines of table 1
// (|q| of 1), its granule's other channel 15 dB quieter: 1.5 * gain - 312.5 dB.
Bytes LevelFrame(uint32_t gain);
Bytes BigEndian32(uint32_t value);
// Writes `part` over bytes[offset...]; bytes must be long enough.
void Put(Bytes& bytes, size_t offset, const Bytes& part);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

}  // namespace fixture
