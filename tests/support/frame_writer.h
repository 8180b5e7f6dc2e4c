#pragma once
// Builds MPEG streams, tags and WAVE wrappers in memory, and writes them to files.

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

// A header given as its four bytes read as a big-endian word: 0xFFFB9064 is FF FB 90 64.
Bytes HeaderBytes(uint32_t header);
uint32_t FrameLength(uint32_t header);

// One frame: the header and a body of `fill` bytes, as long as the header says.
Bytes Frame(uint32_t header, uint8_t fill = 0x00);
Bytes Frames(uint32_t header, uint32_t count, uint8_t fill = 0x00);

// An ID3v2.3 tag with a body of bodySize zero bytes (size written in 7-bit groups).
Bytes Id3v2Tag(uint32_t bodySize);
// A 128-byte ID3v1 tag.
Bytes Id3v1Tag();
// A RIFF chunk: identifier, little-endian size, payload and the pad byte of an odd size.
Bytes Chunk(const char identifier[4], const Bytes& payload);
// A WAVE file: "RIFF" size "WAVE", a 16-byte "fmt " chunk (format 0x55), then "data" with stream.
Bytes Wave(const Bytes& stream);

Bytes operator+(const Bytes& left, const Bytes& right);
Bytes Repeat(uint8_t value, size_t count);

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

}  // namespace fixture
