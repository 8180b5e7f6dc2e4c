#include "cli/console_job.h"

#include "platform/console/console_window.h"
#include "ui/app_record.h"

std::string RunConsoleJob(AppRecord& app, JobKind kind, const char* inputPath) {
  const bool load = kind == JobKind::Load;
  const bool started = load ? StartLoadJob(app, inputPath) : StartCutJob(app);
  if (!started) return "Can't start the job";
  const uint32_t done = load ? WM_LOADDONE : WM_CUTDONE;
  for (;;) {
    const uint32_t message = WaitConsoleMessage(app.dialogWindow);
    if (message == kInterruptMessage) RequestStop(app, kind);
    if (message == done) break;
  }
  ClearConsoleProgress(app.dialogWindow);
  (load ? app.loadRunning : app.cutRunning) = false;
  return load ? app.loadBlock.text : app.cutBlock.text;
}
