// The CUE sheet reader on any bytes, then split's plan of the tracks it read on a stream of 5000
// frames of mixed kinds (some 2 minutes): a sheet is refused at a line or read into tracks that
// rise, with texts in UTF-8, and its plan is refused with a reason or covers the stream.

#include <cstdint>
#include <string>
#include <vector>

#include "cutting/cue_sheet.h"
#include "cutting/split_plan.h"
#include "tests/fuzz/plan_check.h"

namespace {

constexpr uint32_t kFrames = 5000;
constexpr uint32_t kFirst = 1;  // as behind a header frame

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<FrameEntry> table = MixedStream(kFrames, 0x9C6A0F31u);
  const std::string text(reinterpret_cast<const char*>(data), size);
  CueSheet sheet;
  std::string error;
  if (!ReadCueSheet(text, sheet, error)) {
    Require(error.starts_with("line ") || error.starts_with("a UTF-16 sheet"),
            "a sheet is refused at its line, or for its UTF-16");
    return 0;
  }
  Require(!sheet.tracks.empty(), "a sheet read has a track");
  Require(IsUtf8(sheet.title) && IsUtf8(sheet.performer), "the album's texts are UTF-8");
  std::vector<uint64_t> starts;
  std::vector<std::string> names;
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueTrack& track = sheet.tracks[i];
    Require(IsUtf8(track.title) && IsUtf8(track.performer), "a track's texts are UTF-8");
    Require(!track.numberText.empty() && !track.startText.empty() && track.startLine > 0,
            "a track keeps how the sheet wrote it");
    if (i == 0) continue;
    Require(track.number > sheet.tracks[i - 1].number, "track numbers rise");
    Require(track.startTicks > sheet.tracks[i - 1].startTicks, "tracks start later than the one before");
    starts.push_back(track.startTicks);
    names.push_back(CueStartName(track));
  }
  std::vector<PlannedPiece> pieces;
  const bool planned = PlanPiecesAtTimes(table.data(), kFirst, kFrames, starts, names, pieces, error);
  CheckPlan(planned, pieces, kFirst, kFrames, error);
  if (planned) Require(pieces.size() == sheet.tracks.size(), "a piece a track");
  return 0;
}
