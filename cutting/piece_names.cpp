#include "cutting/piece_names.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr const char* kNotInNames = "/\\:*?\"<>|";

// The names that Windows opens as devices, whatever follows them after a dot (Microsoft's "Naming
// Files, Paths, and Namespaces"; CONIN$ and CONOUT$ are the console's own).
constexpr std::array<const char*, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
// These followed by a digit, or by a superscript 1, 2 or 3 (in UTF-8, and as the byte that the
// legacy code pages give it).
constexpr std::array<const char*, 2> kNumberedDevices = {"COM", "LPT"};
constexpr std::array<const char*, 6> kSuperscriptDigits = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3",
                                                           "\xB9",     "\xB2",     "\xB3"};

bool SameLetters(const std::string& text, const char* word) {
  if (text.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

void DropTrailingDotsAndSpaces(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

std::string Cleaned(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Compared as unsigned, so that the bytes of UTF-8 letters, 0x80 and up, are not taken for
    // control characters where char is signed.
    const bool forbidden = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                           std::strchr(kNotInNames, c) != nullptr;
    out += forbidden ? '_' : c;
  }
  return out;
}

// {n}, {n:02}, {n:3}: the number, padded with zeros (":0W") or spaces (":W") to W digits.
bool FormatNumberField(const std::string& field, uint32_t number, std::string& out) {
  std::string digits = std::to_string(number);
  if (field == "n") {
    out = digits;
    return true;
  }
  if (!field.starts_with("n:") || field.size() < 3 || field.size() > 5) return false;
  const std::string width = field.substr(2);
  for (const char c : width) {
    if (c < '0' || c > '9') return false;
  }
  const size_t wanted = std::stoul(width);
  const char pad = width[0] == '0' ? '0' : ' ';
  if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), pad);
  out = digits;
  return true;
}

bool Field(const std::string& field, const PieceNameFields& fields, std::string& out) {
  if (field == "stem") out = fields.stem;
  else if (field == "title") out = fields.title;
  else if (field == "performer") out = fields.performer;
  else return FormatNumberField(field, fields.number, out);
  return true;
}

}  // namespace

bool ExpandPieceName(const std::string& pattern, const PieceNameFields& fields, std::string& name,
                     std::string& error) {
  // The text in front of the first field, then each field's value with the text behind it.
  std::string expanded;
  std::vector<std::pair<std::string, std::string>> parts;
  size_t at = 0;
  while (at < pattern.size()) {
    const size_t open = pattern.find('{', at);
    std::string& text = parts.empty() ? expanded : parts.back().second;
    text = pattern.substr(at, open == std::string::npos ? std::string::npos : open - at);
    if (open == std::string::npos) break;
    const size_t close = pattern.find('}', open);
    if (close == std::string::npos) {
      error = "the name " + pattern + " leaves a { open";
      return false;
    }
    const std::string field = pattern.substr(open + 1, close - open - 1);
    std::string value;
    if (!Field(field, fields, value)) {
      error = "the name " + pattern + " has an unknown field {" + field + "} (known: {stem}, {n}, "
              "{n:02}, {title}, {performer})";
      return false;
    }
    parts.emplace_back(value, "");
    at = close + 1;
  }
  // Two fields that give text are joined by the text behind the first; what is behind the last
  // field ends the name, whichever fields were left out.
  const std::string* joining = nullptr;
  for (const auto& [value, behind] : parts) {
    if (value.empty()) continue;
    if (joining != nullptr) expanded += *joining;
    expanded += value;
    joining = &behind;
  }
  if (!parts.empty()) expanded += parts.back().second;
  name = Cleaned(expanded);
  DropTrailingDotsAndSpaces(name);  // which also leaves nothing of "." and ".."
  if (name.empty()) {
    error = "the name " + pattern + " gives piece " + std::to_string(fields.number) + " no name";
    return false;
  }
  if (IsDeviceName(name)) name = "_" + name;
  return true;
}

std::string DefaultPieceName(bool fromCue, int32_t layerNumber) {
  const std::string extension = ".mp" + std::to_string(layerNumber >= 1 && layerNumber <= 3 ? layerNumber : 3);
  return (fromCue ? "{n:02} {performer} - {title}" : "{stem}-{n:02}") + extension;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

bool IsDeviceName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : kDevices) {
    if (SameLetters(stem, device)) return true;
  }
  for (const char* device : kNumberedDevices) {
    if (stem.size() < 4 || !SameLetters(stem.substr(0, 3), device)) continue;
    const std::string number = stem.substr(3);
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
    for (const char* digit : kSuperscriptDigits) {
      if (number == digit) return true;
    }
  }
  return false;
}

namespace {

// The code point of the UTF-8 sequence at `at`, and its length; a byte that begins no valid
// sequence stands for itself, as a Latin-1 letter.
char32_t NextCodePoint(const std::string& text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  length = 1;
  size_t more = 0;  // bytes that follow the lead
  if (lead >= 0xC2 && lead <= 0xDF) more = 1;
  else if (lead >= 0xE0 && lead <= 0xEF) more = 2;
  else if (lead >= 0xF0 && lead <= 0xF4) more = 3;
  if (more == 0 || at + more >= text.size()) return lead;
  char32_t point = lead & (0x3Fu >> more);
  for (size_t i = 1; i <= more; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return lead;
    point = point << 6 | (byte(i) & 0x3Fu);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no UTF-8.
  const char32_t smallest = more == 2 ? 0x800 : more == 3 ? 0x10000 : 0x80;
  if (point < smallest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return lead;
  length = more + 1;
  return point;
}

// The capital of a small letter, as Windows' table of capitals gives it for these blocks.
char32_t Capital(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xB5) return 0x39C;   // micro sign: Greek capital mu
  if (c == 0xFF) return 0x178;   // y with diaeresis
  if (c == 0x131) return 'I';    // dotless i
  if (c == 0x17F) return 'S';    // long s
  // Latin Extended-A: capital and small in pairs, the capital first, except from U+0139 to
  // U+0148 and from U+0179 to U+017E, where the pairs begin one later.
  if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x138 && c != 0x149) {
    const bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    const bool small = (c % 2 == 1) != shifted;
    return small ? c - 1 : c;
  }
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if ((c >= 0x3B1 && c <= 0x3CB) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace

std::u32string NameKey(const std::string& name, NameComparison comparison) {
  std::u32string key;
  if (comparison == NameComparison::Exact) {
    for (const char c : name) key += static_cast<unsigned char>(c);
    return key;
  }
  std::string seen = name;
  DropTrailingDotsAndSpaces(seen);
  for (size_t at = 0, length = 0; at < seen.size(); at += length) {
    key += Capital(NextCodePoint(seen, at, length));
  }
  return key;
}
