#pragma once
// The program's name and version as the Windows version resource and the About box's readers
// know them: four numbers, most significant first.

#include <array>
#include <cstdint>

inline constexpr const char* kProductName = "Trimmox";
inline constexpr std::array<uint16_t, 4> kVersion{0, 0, 1, 2};
