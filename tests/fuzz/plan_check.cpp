#include "tests/fuzz/plan_check.h"

#include <array>

void CheckPlan(bool planned, const std::vector<PlannedPiece>& pieces, uint32_t first, uint32_t end,
               const std::string& error) {
  if (!planned) {
    Require(!error.empty(), "a refused plan says why");
    return;
  }
  Require(!pieces.empty() && pieces.size() <= end - first, "a plan has a piece, and no more than frames");
  Require(pieces.front().begin == first && pieces.back().end == end, "a plan covers the stream");
  for (size_t i = 0; i < pieces.size(); ++i) {
    Require(pieces[i].begin < pieces[i].end, "no piece is empty");
    Require(i == 0 || pieces[i].begin == pieces[i - 1].end, "each piece starts where the one before ends");
  }
}

std::vector<FrameEntry> MixedStream(uint32_t count, uint32_t pattern) {
  // The four header bytes of each kind.
  constexpr std::array<std::array<uint8_t, 4>, 4> kKinds = {{
      {0xFF, 0xFB, 0x90, 0x64},  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz
      {0xFF, 0xFF, 0x94, 0x64},  // MPEG-1 Layer I, 128 kbit/s, 48 kHz
      {0xFF, 0xE3, 0x48, 0x64},  // MPEG-2.5 Layer III, 32 kbit/s, 8 kHz
      {0xFF, 0xFB, 0x90, 0x64},
  }};
  std::vector<FrameEntry> table(count);
  for (uint32_t i = 0; i < count; ++i) {
    const auto& kind = kKinds[pattern >> (i % 16 * 2) & 3];
    for (size_t k = 0; k < 4; ++k) table[i].rawHeader[k] = kind[k];
    table[i].offset = i * 100;
  }
  return table;
}
