#pragma once
// What stands around the MPEG stream. In front: an ID3v2 tag, which is skipped, or a RIFF WAVE
// file, whose chunks are walked up to "data"; anything else is taken as the stream itself. Behind:
// an ID3v1 tag, and an APEv2 tag before or after it. Both the scan and the pieces' tag copy take
// the tags' extents from here.

#include <cstdint>

#include "analysis/stream_info.h"
#include "platform/file.h"

// On true, firstBytes holds the first three bytes of the stream and the file stands right behind
// them. Every byte read or skipped is added to consumed at once, so that consumed is the file
// offset behind the three bytes. info.hasId3v2, info.id3v2Length and info.isWaveEmbedded are only
// ever set: the ID3v2 ones as soon as the tag's header is read, also when the file fails later,
// the wave flag only on success. False: the file is too short or malformed for what its first
// bytes announced.
bool FindStreamStart(File& file, uint8_t firstBytes[3], uint32_t& consumed, StreamInfo& info);

// The tags at the end of the file, none of them before streamStart.
struct StreamEnd {
  uint32_t offset;  // behind the stream's last byte: where the first tag begins, else fileSize
  bool hasId3v1;
  bool hasApe;
};

// Reads the end of the file without moving its position. False, with no tags, when a read falls
// short with file.readError set.
bool FindStreamEnd(File& file, uint32_t streamStart, uint32_t fileSize, StreamEnd& end);
