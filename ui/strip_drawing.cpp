#include "ui/strip_drawing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "analysis/frame_level.h"
#include "analysis/playing_time.h"

namespace {

// The steps between ticks, in seconds: the least whose labels keep apart is taken.
constexpr std::array<uint32_t, 18> kTickSeconds{1,   2,   5,    10,   15,   30,    60,    120,   300,
                                                600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

// The floor of the graph: the quietest music worth seeing stands a pixel high, and the usual
// pauses (-50 dB and below) hardly more.
constexpr int32_t kFloorLevel = kLevelLoudest - 2 * 72;

std::string TickLabel(uint64_t seconds) {
  char text[32];
  const auto h = static_cast<unsigned long long>(seconds / 3600);
  const auto m = static_cast<unsigned long long>(seconds / 60 % 60);
  const auto s = static_cast<unsigned long long>(seconds % 60);
  if (h > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", m, s);
  }
  return text;
}

// The bars and the time at each column's start, in one pass over the frames in view: times has
// width + 1 entries, the last the time at the view's end.
void DescribeColumns(const StripFile& file, StripView view, int32_t width,
                     std::vector<uint8_t>& columns, std::vector<uint64_t>& times) {
  columns.resize(static_cast<size_t>(width));
  times.resize(static_cast<size_t>(width) + 1);
  ElapsedTime elapsed(file.table, file.firstAudio);
  uint32_t start = ColumnStart(view, width, 0);
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t next = ColumnStart(view, width, x + 1);
    // A column narrower than a frame shows the frame under it.
    const uint32_t end = std::max(next, start + 1);
    columns[static_cast<size_t>(x)] =
        file.levels == nullptr ? kLevelUnknown
                               : *std::max_element(file.levels + start, file.levels + end);
    times[static_cast<size_t>(x)] = elapsed.Before(start);
    start = next;
  }
  times[static_cast<size_t>(width)] = elapsed.Before(start);
}

std::vector<StripTick> DescribeTicks(const std::vector<uint64_t>& times, int32_t letterWidth) {
  std::vector<StripTick> ticks;
  const auto width = static_cast<int32_t>(times.size()) - 1;
  const uint64_t shown = times.back() - times.front();
  if (width <= 0 || shown == 0) return ticks;
  // Room for the longest label and two letters between labels.
  const auto longest = static_cast<int64_t>(TickLabel(times.back() / kTicksPerSecond).size());
  const int64_t room = (longest + 2) * std::max(letterWidth, 1);
  uint64_t step = kTickSeconds.back();
  for (uint32_t seconds : kTickSeconds) {
    if (static_cast<uint64_t>(seconds) * kTicksPerSecond * static_cast<uint64_t>(width) >=
        static_cast<uint64_t>(room) * shown) {
      step = seconds;
      break;
    }
  }
  const uint64_t stepTicks = step * kTicksPerSecond;
  for (uint64_t tick = (times.front() + stepTicks - 1) / stepTicks * stepTicks; tick < times.back();
       tick += stepTicks) {
    // The column whose time span holds the tick's time; the first of those that show the frame
    // starting at it, where columns are narrower than a frame.
    const auto at = std::lower_bound(times.begin(), times.end(), tick);
    const auto x = static_cast<int32_t>(at - times.begin()) - (*at == tick ? 0 : 1);
    // Frames of other rates may bring two ticks nearer than the step says: the later one goes.
    if (!ticks.empty() && x - ticks.back().x < room) continue;
    std::string label = TickLabel(tick / kTicksPerSecond);
    // A label that the strip's right edge would cut is left out, its tick with it.
    if (x + (static_cast<int64_t>(label.size()) + 1) * letterWidth > width) break;
    ticks.push_back({x, std::move(label)});
  }
  return ticks;
}

// The columns of frames begin to end - 1, a column at least; none outside the view.
std::optional<PixelSpan> SpanInView(StripView view, int32_t width, FrameRange frames) {
  const int32_t left = std::max(FrameColumn(view, width, frames.begin), 0);
  const int32_t right = std::min(std::max(FrameEdge(view, width, frames.end), left + 1), width);
  if (frames.end <= view.first || frames.begin >= view.first + view.span || left >= right) {
    return std::nullopt;
  }
  return PixelSpan{left, right - left};
}

}  // namespace

StripDescription DescribeStrip(const StripFile& file, const StripMarks& marks, StripView view,
                               int32_t width, int32_t letterWidth) {
  StripDescription description;
  if (file.table == nullptr || file.frameCount == 0 || width <= 0 || view.span == 0 ||
      view.first + static_cast<uint64_t>(view.span) > file.frameCount) {
    return description;
  }
  std::vector<uint64_t> times;
  DescribeColumns(file, view, width, description.columns, times);
  description.ticks = DescribeTicks(times, letterWidth);
  for (const FrameRange& pause : marks.pauses) {
    if (std::optional<PixelSpan> span = SpanInView(view, width, pause)) {
      description.pauses.push_back(*span);
    }
  }
  if (marks.range) description.range = SpanInView(view, width, *marks.range);
  if (marks.cursor) {
    const int32_t x = FrameColumn(view, width, *marks.cursor);
    if (x >= 0 && x < width) description.cursor = x;
  }
  return description;
}

int32_t BarHeight(uint8_t level, int32_t graphHeight) {
  if (level <= kFloorLevel) return 1;
  return 1 + (graphHeight - 1) * (level - kFloorLevel) / (kLevelLoudest - kFloorLevel);
}

Picture DrawStrip(const StripDescription& description, PictureArea area) {
  Picture picture;
  if (area.width <= 0 || area.height <= 0) return picture;
  picture.rects.push_back({0, 0, area.width, area.height, Ink::Background});
  // The scale's band: a line, ticks of a quarter line, and the labels under them.
  const int32_t tickLength = std::max(area.lineHeight / 4, 2);
  const int32_t graph = std::max(area.height - area.lineHeight - tickLength - 2, 0);
  if (description.range) {
    picture.rects.push_back({description.range->x, 0, description.range->width, graph, Ink::Range});
  }
  for (const PixelSpan& pause : description.pauses) {
    picture.rects.push_back({pause.x, 0, pause.width, graph, Ink::Pause});
  }
  const auto width = std::min(static_cast<int32_t>(description.columns.size()), area.width);
  for (int32_t x = 0; x < width && graph > 0; ++x) {
    const uint8_t level = description.columns[static_cast<size_t>(x)];
    if (level == kLevelSilence) continue;  // nothing to draw: digital silence
    if (level == kLevelUnknown) {
      picture.rects.push_back({x, 0, 1, graph, Ink::Unknown});
      continue;
    }
    const int32_t height = BarHeight(level, graph);
    picture.rects.push_back({x, graph - height, 1, height, Ink::Level});
  }
  if (description.cursor) picture.rects.push_back({*description.cursor, 0, 1, graph, Ink::Cursor});
  if (description.columns.empty()) return picture;
  picture.rects.push_back({0, graph, area.width, 1, Ink::Scale});
  for (const StripTick& tick : description.ticks) {
    picture.rects.push_back({tick.x, graph, 1, tickLength, Ink::Scale});
    picture.texts.push_back({tick.x + 2, graph + 1, Ink::Scale, tick.label});
  }
  return picture;
}
