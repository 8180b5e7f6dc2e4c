#pragma once
// The program's name and version, as the Windows version resource states them: four numbers,
// most significant first.

#include <array>
#include <cstdint>
#include <string>

inline constexpr const char* kProductName = "Trimmox";
inline constexpr std::array<uint16_t, 4> kVersion{0, 0, 1, 2};

// The four numbers joined by `separator`: "0.0.1.2" with '.', "0,0,1,2" with ','.
inline std::string VersionText(char separator) {
  std::string text;
  for (uint16_t part : kVersion) {
    if (!text.empty()) text += separator;
    text += std::to_string(part);
  }
  return text;
}
