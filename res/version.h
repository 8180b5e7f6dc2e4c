#pragma once
// The program's name and version. The numbers and the release name come from the build
// (CMakeLists.txt states them once): TRIMMOX_VERSION_NUMBERS, the version resource's four
// numbers, most significant first; TRIMMOX_RELEASE, the release that users see.

#include <array>
#include <cstdint>
#include <string>

inline constexpr const char* kProductName = "Trimmox";
inline constexpr const char* kCommandLineDescription = "Trimmox command line";
inline constexpr std::array<uint16_t, 4> kVersion{TRIMMOX_VERSION_NUMBERS};
inline constexpr const char* kRelease = TRIMMOX_RELEASE;

// The four numbers joined by `separator`: "0.0.1.2" with '.', "0,0,1,2" with ','.
inline std::string VersionText(char separator) {
  std::string text;
  for (uint16_t part : kVersion) {
    if (!text.empty()) text += separator;
    text += std::to_string(part);
  }
  return text;
}
