// Times the overview strip's description and picture of a 10-hour file at a width of 1000
// pixels, the whole file in view: the work the window does after a load and at every click,
// wheel turn and key on the strip.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "analysis/frame_level.h"
#include "ui/strip_drawing.h"

namespace {

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz: 38.28 frames a second, 417 or 418 bytes each.
constexpr uint8_t kHeader[4] = {0xFF, 0xFB, 0x90, 0x64};
constexpr uint32_t kFrames = 1'378'125;  // 10 hours
constexpr int32_t kWidth = 1000;
constexpr int kRuns = 21;

}  // namespace

int main() {
  std::vector<FrameEntry> table(kFrames);
  std::vector<uint8_t> levels(kFrames);
  uint32_t offset = 0;
  uint32_t random = 12345;
  for (uint32_t i = 0; i < kFrames; ++i) {
    FrameEntry& entry = table[i];
    std::copy(kHeader, kHeader + 4, entry.rawHeader);
    entry.offset = offset;
    offset += 417;
    random = random * 1664525u + 1013904223u;
    // Music with a pause every few minutes, and now and then a frame that could not be read.
    const bool pause = i % 8000 < 80;
    levels[i] = pause ? kLevelSilence : (random >> 24) == 0 ? kLevelUnknown : static_cast<uint8_t>(150 + (random >> 26));
  }
  const StripFile file{table.data(), levels.data(), kFrames, 0};
  const std::vector<FrameRange> pauses{{8000, 8080}, {16000, 16080}};
  const StripMarks marks{pauses, FrameRange{kFrames / 10, kFrames / 2}, kFrames / 3};
  const PictureArea area{kWidth, 120, 7, 15};
  std::vector<double> times;
  size_t drawn = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const Picture picture =
        DrawStrip(DescribeStrip(file, marks, WholeFileView(kFrames), kWidth, area.letterWidth), area);
    const auto end = std::chrono::steady_clock::now();
    drawn += picture.rects.size() + picture.texts.size();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("strip of %u frames (10 h) at %d pixels: median %.2f ms, best %.2f ms, worst %.2f ms"
              " over %d runs (%zu items drawn)\n",
              kFrames, kWidth, times[times.size() / 2], times.front(), times.back(), kRuns, drawn);
  return 0;
}
