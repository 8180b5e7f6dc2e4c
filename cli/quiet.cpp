/*
 * Loads the input through the dialog, finds the pauses in the frame table that the load leaves in
 * appRecord, and prints them in order. The load has to succeed before the table is read. An
 * interrupt can break off the printing, and the exit status is settled only after it.
 */
#include "cli/quiet.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "analysis/pauses.h"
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

bool PrintPause(const Pause& pause, bool json) {
  if (json) {
    const nlohmann::ordered_json out = {{"startMs", Milliseconds(pause.startTicks)},
                                        {"endMs", Milliseconds(pause.endTicks)},
                                        {"middleMs", Milliseconds(pause.middleTicks)},
                                        {"firstFrame", pause.firstFrame},
                                        {"lastFrame", pause.lastFrame}};
    return PrintOut("%s\n", out.dump().c_str());
  }
  const auto clock = [](uint64_t ticks) { return ClockText(ticks, ClockForm::Milliseconds); };
  return PrintOut("%s to %s, middle %s: frames %u-%u\n", clock(pause.startTicks).c_str(),
                  clock(pause.endTicks).c_str(), clock(pause.middleTicks).c_str(),
                  pause.firstFrame, pause.lastFrame);
}

}  // namespace

int Quiet(WindowHandle dialog, const Options& options) {
  const std::string& path = options.inputs.front();
  // Set before the load, because its scan is what gathers the levels.
  appRecord.levelsWanted = true;
  const std::string loaded = LoadThroughDialog(dialog, path);
  ClearConsoleProgress(dialog);
  if (loaded != kDone) return Fail(loaded, DiagnoseLoad(path, loaded, StopReason()));
  const FrameEntry* table = appRecord.frameTable;
  const uint32_t count = appRecord.streamInfo.frameCount;
  // Where no audio frame follows the header frame, first reaches count: TimelineOrigin is then not
  // called and the origin stays 0.
  const uint32_t first = FirstAudioFrame(appRecord.vbrHeader);
  // Times on the decoded timeline, as split's are read.
  const uint64_t origin = first < count ? TimelineOrigin(table, appRecord.vbrHeader) : 0;
  const std::vector<Pause> pauses =
      FindPauses(table, FrameLevels(table, count), first, count, origin, options.pauses);
  BeginBreakableOutput();
  for (const Pause& pause : pauses) {
    if (!PrintPause(pause, options.json)) break;  // nobody can read the rest
  }
  EndBreakableOutput();
  // An interrupt decides the status even if every pause was printed: SIGINT, 2, gives
  // kExitSignalled + 2. A reader that merely went away still ends in kExitDone.
  if (InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
  return kExitDone;
}
