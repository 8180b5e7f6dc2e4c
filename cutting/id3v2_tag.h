#pragma once
// A small ID3v2.4 tag of a split's piece, from its CUE track: title (TIT2), performer (TPE1),
// album (TALB) and track n/N (TRCK), each a UTF-8 text frame; fields left empty are left out.
//
//   "ID3" 4 0, flags 0, size (4 bytes of 7 bits)   then frames: id (4), size (7-bit groups),
//   flags (2), the encoding 3 (UTF-8), the text

#include <cstdint>
#include <string>
#include <vector>

struct PieceTag {
  std::string title, performer, album;
  uint32_t track, tracks;  // 0 tracks: the number alone
};

std::vector<uint8_t> MakeId3v24Tag(const PieceTag& tag);
