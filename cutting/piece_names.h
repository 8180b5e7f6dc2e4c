#pragma once
// The file names of a split's pieces, from a template: {stem} the input's name without its
// folder and extension, {n} the piece's number from 1 ({n:02} zero-padded to two digits, {n:3}
// to three), {title} and {performer} of its CUE track. What a file name cannot hold on Linux or
// Windows (a slash or backslash, : * ? " < > |, a control character) becomes "_".

#include <cstdint>
#include <string>

struct PieceNameFields {
  std::string stem;
  uint32_t number;
  std::string title;
  std::string performer;
};

// The name, or false with the reason in `error`: an unknown field, a brace left open, a name
// that comes out empty, "." or "..".
bool ExpandPieceName(const std::string& pattern, const PieceNameFields& fields, std::string& name,
                     std::string& error);

// The input's stem: "song" of "/music/song.mp3".
std::string StemOf(const std::string& path);
