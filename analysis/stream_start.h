#pragma once
// What stands in front of the MPEG stream: an ID3v2 tag, which is skipped, or a RIFF WAVE file,
// whose chunks are walked up to "data". Anything else is taken as the stream itself.

#include <cstdint>

#include "platform/file.h"

// On true, firstBytes holds the first three bytes of the stream and the file stands right behind
// them. Every byte read or skipped is added to consumed at once, so that consumed is the file
// offset behind the three bytes. The flags are only ever set; the ID3v2 flag stays set when a
// tagged file fails later, the wave flag is set only on success. False: the file is too short or
// malformed for what its first bytes announced.
bool FindStreamStart(File& file, uint8_t firstBytes[3], uint32_t& consumed, uint8_t& id3v2Flag,
                     uint8_t& waveFlag);
