#include "cli/levels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "analysis/frame_level.h"
#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "cli/console_session.h"
#include "cli/exit_status.h"
#include "cli/interrupts.h"
#include "cli/output.h"
#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "ui/app_record.h"
#include "ui/diagnosis.h"

namespace {

// JSON has no -infinity: digital silence is written as this floor, below every level a frame
// can have (-126.5 dB).
constexpr double kSilenceDecibels = -144.0;

// The level of a step: its loudest known frame's. Unknown when it knows none, and when all it
// knows is silence beside an unknown frame: a frame that could not be read is never taken for
// quiet.
uint8_t StepLevel(const uint8_t* levels, uint32_t begin, uint32_t end) {
  uint8_t loudest = kLevelUnknown;
  bool unknown = false;
  for (uint32_t i = begin; i < end; ++i) {
    loudest = std::max(loudest, levels[i]);
    unknown |= levels[i] == kLevelUnknown;
  }
  return unknown && loudest == kLevelSilence ? kLevelUnknown : loudest;
}

bool PrintStep(uint64_t startTicks, uint8_t level, bool json) {
  if (json) {
    nlohmann::ordered_json out;
    out["startMs"] = Milliseconds(startTicks);
    if (level == kLevelUnknown) {
      out["db"] = nullptr;
    } else {
      out["db"] = level == kLevelSilence ? kSilenceDecibels : LevelDecibels(level);
    }
    return PrintOut("%s\n", out.dump().c_str());
  }
  const std::string start = ClockText(startTicks, ClockForm::Milliseconds);
  if (level == kLevelUnknown) return PrintOut("%s unknown\n", start.c_str());
  if (level == kLevelSilence) return PrintOut("%s silence\n", start.c_str());
  return PrintOut("%s %.1f dB\n", start.c_str(), LevelDecibels(level));
}

// The steps from the first audio frame on, each the frames that start within its span of
// playing time (one frame each for a step of 0); a step that no frame starts in is left out.
// Stops at the first write that fails.
void PrintSteps(uint64_t stepTicks, bool json) {
  const uint32_t count = appRecord.streamInfo.frameCount;
  const FrameEntry* table = appRecord.frameTable;
  const uint8_t* levels = FrameLevels(table, count);
  EntryDecoder decode;
  uint64_t elapsed = 0;  // at the start of frame i
  uint32_t i = FirstAudioFrame(appRecord.vbrHeader);
  BeginBreakableOutput();
  while (i < count) {
    const uint64_t start = stepTicks == 0 ? elapsed : elapsed - elapsed % stepTicks;
    const uint32_t begin = i;
    do {
      elapsed += FrameTicks(decode(table[i]));
      ++i;
    } while (i < count && elapsed < start + stepTicks);
    if (!PrintStep(start, StepLevel(levels, begin, i), json)) break;
  }
  EndBreakableOutput();
}

}  // namespace

int Levels(WindowHandle dialog, const Options& options) {
  const std::string& path = options.inputs.front();
  appRecord.levelsWanted = true;
  const std::string loaded = LoadThroughDialog(dialog, path);
  ClearConsoleProgress(dialog);
  if (loaded != kDone) return Fail(loaded, DiagnoseLoad(path, loaded, StopReason()));
  uint64_t stepTicks = 0;
  ReadTimeText(options.step, stepTicks);  // checked with the command line
  PrintSteps(stepTicks, options.json);
  if (InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
  return kExitDone;
}
