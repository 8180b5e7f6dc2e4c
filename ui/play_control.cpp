#include "ui/play_control.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/frame_header.h"
#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "jobs/job_control.h"
#include "jobs/result_texts.h"
#include "res/resource_ids.h"
#include "ui/cut_notes.h"
#include "ui/file_choosers.h"
#include "ui/strip_control.h"
#include "ui/window_locks.h"

ThreadRoutine playRoutine = nullptr;
std::atomic<uint32_t> playControl{0};
PlayJobBlock playBlock{};

namespace {

constexpr const char* kPlayCaption = "Play";
constexpr const char* kStopPlayingCaption = "Stop playing";

WindowHandle Item(const AppRecord& app, int controlId) {
  return GetDialogItem(app.dialogWindow, controlId);
}

std::string BoxText(const AppRecord& app, int controlId) {
  char text[kPathSize];
  ReadEditLine(Item(app, controlId), text, kPathSize);
  return text;
}

// The frames to play as the boxes give them: both as the cut reads them; Begin alone to the end
// of the file; End alone from its start; neither from the strip's cursor to the end. False with
// why the texts are refused.
bool ReadPlayRange(const AppRecord& app, uint32_t& begin, uint32_t& end, std::string& why) {
  const StreamInfo& info = app.streamInfo;
  const std::string beginText = BoxText(app, IDC_BEGIN);
  const std::string endText = BoxText(app, IDC_END);
  if (beginText.empty() && endText.empty()) {
    begin = app.strip.cursor;
    end = info.frameCount;
    return true;
  }
  const bool byTime = ReadCheckState(Item(app, IDC_BY_TIME)) == kChecked;
  const uint32_t first = FirstAudioFrame(app.vbrHeader);
  const uint64_t total = PlayingTicks(app.frameTable, first, info.frameCount);
  uint64_t ticks = 0;
  if (byTime && endText.empty() && ReadTimeText(beginText, ticks, false) && ticks < total) {
    // Begin alone in the Time mode: the frame the cut would begin with, up to the last second.
    begin = ticks == 0 ? first : FramesAtTimes(app.frameTable, first, info.frameCount, {ticks})[0];
    end = info.frameCount;
    return true;
  }
  // A box left empty stands for the file's start or its end, written as the mode reads them (the
  // end in the Time mode as its last whole second, which tells why a Begin after it is refused).
  const std::string fileEnd =
      byTime ? ClockText(total / kTicksPerSecond * kTicksPerSecond, ClockForm::WholeSeconds)
             : std::to_string(info.frameCount);
  const std::string fileStart = byTime ? ClockText(0, ClockForm::WholeSeconds) : "0";
  if (!ReadCutRange(beginText.empty() ? fileStart : beginText, endText.empty() ? fileEnd : endText,
                    byTime, false, info, app.frameTable, first, begin, end, why)) {
    return false;
  }
  if (endText.empty()) end = info.frameCount;
  return true;
}

void CopyText(char* destination, uint32_t size, const char* text) {
  std::snprintf(destination, size, "%s", text);
}

// The play job's block for frames begin to end - 1, filled on the window thread as the other
// jobs' are.
void FillPlayBlock(AppRecord& app, uint32_t begin, uint32_t end, PlayChoice choice) {
  PlayJobBlock& block = playBlock;
  block.job.dialog = app.dialogWindow;
  // A play shows no progress: the bar and the percentage are a running cut's.
  block.job.progressBar = nullptr;
  block.job.percentText = nullptr;
  CopyText(block.job.lockName, kLockNameSize, kPlayLockName);
  block.job.control = &playControl;
  block.job.doneMessage = WM_PLAYDONE;
  CopyText(block.inputPath, kPathSize, app.inputPath);
  block.inputStamp = app.inputStamp;
  block.frameTableRef = &app.frameTable;
  block.frameCount = app.streamInfo.frameCount;
  block.vbr = app.vbrHeader;
  block.layer = app.streamInfo.layerNumber;
  block.begin = begin;
  block.end = end;
  block.choice = choice;
  block.heard.store(kNothingHeard);
}

bool MayPlay(const AppRecord& app) {
  return playRoutine != nullptr && !app.loadRunning && app.frameTable != nullptr &&
         app.streamInfo.frameCount > 0 && app.inputPath[0] != '\0';
}

void StartPlaying(AppRecord& app, PlayChoice choice) {
  uint32_t begin = 0, end = 0;
  std::string why;
  if (!ReadPlayRange(app, begin, end, why)) {
    ShowMessageBox(app.dialogWindow, (std::string(kInvalidRange) + "\n" + why).c_str(),
                   kInfosCaption);
    return;
  }
  const uint32_t first = FirstAudioFrame(app.vbrHeader);
  if (first >= app.streamInfo.frameCount) return;  // a header frame alone: nothing that sounds
  FillPlayBlock(app, begin, end, choice);
  FrameHeader header{};
  DecodeFrameHeader(header, app.frameTable[first].rawHeader);
  ValidateFrameHeader(header);
  app.playSamplesPerFrame = SamplesPerFrame(header);
  if (!StartJob(app.playLock, playControl, playRoutine, &playBlock, app.playThread,
                app.playThreadId)) {
    return;
  }
  app.playRunning = true;
  SetControlText(Item(app, IDC_PLAY), kStopPlayingCaption);
  StartWindowTimer(app.dialogWindow, kPlayTimer, kPlayTimerMs);
}

// The play no longer runs: its worker is joined and the window shows it as idle.
void EndPlaying(AppRecord& app) {
  app.playRunning = false;
  JoinThread(app.playThread);
  StopWindowTimer(app.dialogWindow, kPlayTimer);
  SetControlText(Item(app, IDC_PLAY), kPlayCaption);
}

}  // namespace

void PlayCommand(AppRecord& app, PlayChoice choice) {
  if (app.playRunning) {
    RequestStop(app.playLock, playControl);
    return;
  }
  if (MayPlay(app) && HasLocks(app)) StartPlaying(app, choice);
}

void PlayTimer(AppRecord& app) {
  const uint64_t heard = playBlock.heard.load();
  if (!app.playRunning || heard == kNothingHeard || app.playSamplesPerFrame == 0) return;
  const uint64_t frame = FirstAudioFrame(playBlock.vbr) + heard / app.playSamplesPerFrame;
  if (frame < app.streamInfo.frameCount) ShowFrameHeard(app, static_cast<uint32_t>(frame));
}

void PlayDone(AppRecord& app) {
  // The play that StopPlaying waited for has been joined already, and a play started since posts
  // its own message once its worker has stopped.
  if (!app.playRunning || (playControl.load() & kWorkerStopped) == 0) return;
  PlayTimer(app);
  EndPlaying(app);
  const char* result = playBlock.job.text;
  if (std::strcmp(result, kDone) != 0 && std::strcmp(result, kCanceled) != 0) {
    ShowMessageBox(app.dialogWindow, result, kInfosCaption);
  }
}

void StopPlaying(AppRecord& app) {
  if (!app.playRunning) return;
  StopAndWait(app.playLock, playControl);
  EndPlaying(app);
}
