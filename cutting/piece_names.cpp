/*
 * Turns a name template into one piece's file name, and a path into its stem. The template is
 * walked once from left to right, literal text copied and each braced field replaced by its value;
 * a value is not scanned again, so a title holding "{n}" keeps those characters. Cleaning comes
 * last, over literals and values alike, so a slash from either becomes "_" and cannot lead into
 * another folder.
 */
#include "cutting/piece_names.h"

#include <cstring>

namespace {

constexpr const char* kNotInNames = "/\\:*?\"<>|";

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
bool Number(const std::string& field, uint32_t number, std::string& out) {
  std::string digits = std::to_string(number);
  if (field == "n") {
    out = digits;
    return true;
  }
  // One to three width digits pass, so stoul below always has a number to read and the padding
  // stays under 1000 characters.
  if (!field.starts_with("n:") || field.size() < 3 || field.size() > 5) return false;
  const std::string width = field.substr(2);
  for (const char c : width) {
    if (c < '0' || c > '9') return false;
  }
  const size_t wanted = std::stoul(width);
  const char pad = width[0] == '0' ? '0' : ' ';
  // A number longer than the width is kept whole: 7 under "n:02" gives "07", 123 stays "123".
  if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), pad);
  out = digits;
  return true;
}

bool Field(const std::string& field, const PieceNameFields& fields, std::string& out) {
  if (field == "stem") out = fields.stem;
  else if (field == "title") out = fields.title;
  else if (field == "performer") out = fields.performer;
  else return Number(field, fields.number, out);
  return true;
}

}  // namespace

bool ExpandPieceName(const std::string& pattern, const PieceNameFields& fields, std::string& name,
                     std::string& error) {
  std::string expanded;
  size_t at = 0;
  while (at < pattern.size()) {
    const size_t open = pattern.find('{', at);
    expanded += pattern.substr(at, open == std::string::npos ? std::string::npos : open - at);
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
    expanded += value;
    at = close + 1;
  }
  name = Cleaned(expanded);
  if (name.empty() || name == "." || name == "..") {
    error = "the name " + pattern + " gives piece " + std::to_string(fields.number) + " no name";
    return false;
  }
  return true;
}

std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last extension goes, "a.b.mp3" giving "a.b"; a name whose only dot comes first, like
  // ".mp3", stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}
