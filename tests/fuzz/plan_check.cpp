/*
 * Builds streams for the planners to cut, and judges what comes back without using the planners'
 * own arithmetic. MixedStream makes the frame table, PlainTicks gives a second reading of a time
 * text to hold against the real one, and CheckPlan tests the finished plan or its refusal. A
 * broken rule ends the process through Require.
 */
#include "tests/fuzz/plan_check.h"

#include <algorithm>
#include <array>

#include "analysis/playing_time.h"

void CheckPlan(bool planned, const std::vector<PlannedPiece>& pieces, uint32_t first, uint32_t end,
               const std::string& error) {
  if (!planned) {
    Require(!error.empty(), "a refused plan says why");
    return;
  }
  Require(!pieces.empty() && pieces.size() <= end - first, "a plan has a piece, and no more than frames");
  // The test above must come first, as front and back need a piece. With both ends fixed here, the
  // loop's two tests leave no gap or overlap.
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
    // The shift wraps after 16 frames, so the pattern repeats. Pattern 6 (binary 0110) gives frame
    // 0 kind 2, frame 1 kind 1 and frames 2 to 15 kind 0; frame 16 is kind 2 again.
    const auto& kind = kKinds[pattern >> (i % 16 * 2) & 3];
    for (size_t k = 0; k < 4; ++k) table[i].rawHeader[k] = kind[k];
    table[i].offset = i * 100;
  }
  return table;
}

bool PlainTicks(const std::string& text, uint64_t& ticks) {
  // A field is held at 2^64, past which its time saturates all the same.
  constexpr unsigned __int128 kHeld = static_cast<unsigned __int128>(1) << 64;
  unsigned __int128 seconds = 0, field = 0, fraction = 0, scale = 1;
  size_t fields = 1, digits = 0, fractionDigits = 0;
  bool inFraction = false;
  for (const char c : text) {
    if (inFraction) {
      if (c < '0' || c > '9' || ++fractionDigits > 6) return false;
      fraction = fraction * 10 + static_cast<unsigned>(c - '0');
      scale *= 10;
    } else if (c == ':' || c == '.') {
      // The leftmost field is exempt: "90:05" is 5405 seconds and ":05" is 5, while "1:75" is
      // refused.
      if (fields > 1 && (digits == 0 || field >= 60)) return false;
      seconds = seconds * 60 + field;
      field = 0;
      digits = 0;
      if (c == '.') inFraction = true;
      else if (++fields > 3) return false;
    } else if (c >= '0' && c <= '9') {
      // Without the hold, a long run of digits would wrap even 128 bits and come out small.
      field = std::min(field * 10 + static_cast<unsigned>(c - '0'), kHeld);
      ++digits;
    } else {
      return false;
    }
  }
  // A dot has already added the last field to seconds, so only a text without one adds it here. An
  // empty text reads as 0.
  if (inFraction) {
    if (fractionDigits == 0) return false;
  } else {
    if (fields > 1 && (digits == 0 || field >= 60)) return false;
    seconds = seconds * 60 + field;
  }
  const unsigned __int128 exact = seconds * kTicksPerSecond + fraction * kTicksPerSecond / scale;
  ticks = exact > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(exact);
  return true;
}
