// The piece names on any template and any CUE texts. The input: the piece's number (4 bytes),
// then the template, the title, the performer and the stem, each ended by a NUL (the last one may
// run to the end).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cutting/piece_names.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// The next text up to a NUL or the end; at moves past it.
std::string NextText(const uint8_t* data, size_t size, size_t& at) {
  const size_t start = at;
  while (at < size && data[at] != 0) ++at;
  std::string text(reinterpret_cast<const char*>(data + start), at - start);
  if (at < size) ++at;
  return text;
}

bool ForbiddenInNames(unsigned char c) { return c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr; }

std::string AsciiCapitals(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t number;
  std::memcpy(&number, data, 4);
  size_t at = 4;
  const std::string pattern = NextText(data, size, at);
  PieceNameFields fields{"", number, "", ""};
  fields.title = NextText(data, size, at);
  fields.performer = NextText(data, size, at);
  fields.stem = NextText(data, size, at);

  std::string name, error;
  if (!ExpandPieceName(pattern, fields, name, error)) {
    Require(!error.empty(), "a name refused says why");
    return 0;
  }
  Require(!name.empty(), "a name is never empty");
  for (const char c : name) Require(!ForbiddenInNames(static_cast<unsigned char>(c)), "a name holds only what names can hold");
  Require(name.back() != '.' && name.back() != ' ', "a name keeps no trailing dot or space");
  Require(!IsDeviceName(name), "a name is never a device");
  if (name.find('{') == std::string::npos) {
    std::string again;
    Require(ExpandPieceName(name, fields, again, error) && again == name, "a made name is made again as it is");
  }

  // Windows takes a name with a trailing dot, and a name in other capitals, for the same one;
  // Linux tells every two byte strings apart.
  const std::u32string key = NameKey(name, NameComparison::AsWindows);
  Require(NameKey(name + ". ", NameComparison::AsWindows) == key, "trailing dots and spaces are no part of a name");
  Require(NameKey(AsciiCapitals(name), NameComparison::AsWindows) == key, "letter case is no part of a name");
  Require(NameKey(name, NameComparison::Exact).size() == name.size(), "Linux compares the bytes");
  return 0;
}
