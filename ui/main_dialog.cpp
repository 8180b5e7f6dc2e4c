#include "ui/main_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "jobs/result_texts.h"
#include "res/resource_ids.h"
#include "ui/about_box.h"
#include "ui/file_choosers.h"
#include "ui/play_control.h"
#include "ui/result_box.h"
#include "ui/split_dialog.h"
#include "ui/stream_info_text.h"
#include "ui/strip_control.h"
#include "ui/window_locks.h"

namespace {

constexpr const char* kStop = "Stop";
constexpr const char* kInputFileCaption = "Input File";
constexpr const char* kGoCaption = "Go !";
constexpr const char* kSplitCaption = "Split...";
// The save chooser's buffer: longer than a path, so that a longer name is seen and refused.
constexpr uint32_t kTextSize = 512;

// IDC_INPUT_PATH to IDC_EXIT are consecutive and change state together.
constexpr int kFirstRangeControl = IDC_INPUT_PATH;
constexpr int kLastRangeControl = IDC_EXIT;

WindowHandle Item(const AppRecord& app, int controlId) {
  return GetDialogItem(app.dialogWindow, controlId);
}

int StartButton(JobKind job) {
  return job == JobKind::Load ? IDC_INPUT_FILE : job == JobKind::Cut ? IDC_GO : IDC_SPLIT;
}
int OtherStartButton(JobKind job) { return job == JobKind::Load ? IDC_GO : IDC_INPUT_FILE; }
const char* StartCaption(JobKind job) {
  return job == JobKind::Load ? kInputFileCaption : job == JobKind::Cut ? kGoCaption : kSplitCaption;
}

bool HasFile(const AppRecord& app) { return app.frameTable != nullptr && app.streamInfo.frameCount > 0; }

// The controls a job disables, in the order it disables them; its own button and About stay.
void EnableBusyControls(AppRecord& app, JobKind job, bool enabled) {
  for (int id = kFirstRangeControl; id <= kLastRangeControl; ++id) EnableControl(Item(app, id), enabled);
  EnableControl(Item(app, IDC_OUTPUT_FILE), enabled);
  EnableControl(Item(app, OtherStartButton(job)), enabled);
  EnableControl(Item(app, IDC_BY_FRAME), enabled);
  EnableControl(Item(app, IDC_BY_TIME), enabled);
  if (job == JobKind::Load) EnableControl(Item(app, IDC_PLAY), enabled);  // a load lets the frames go
  // A split disables "Go !" too; the other jobs disable "Split...", and enable it again only with
  // a file to split.
  if (job == JobKind::Split) EnableControl(Item(app, IDC_GO), enabled);
  if (job != JobKind::Split) EnableControl(Item(app, IDC_SPLIT), enabled && HasFile(app));
}

bool AnyJobRuns(const AppRecord& app) {
  return app.loadRunning || app.cutRunning || app.splitRunning;
}

// What "Input File" does once its chooser has filled path (empty: no file). A file that cannot
// be loaded for want of the locks is not shown as if it were.
void LoadChosenFile(AppRecord& app, const char* path) {
  if (path[0] != '\0') StopPlaying(app);
  if (path[0] != '\0' && HasLocks(app) && StartLoadJob(app, path)) {
    EnterBusyState(app, JobKind::Load);
    ClearStrip(app);  // the job lets the frames go
    return;
  }
  if (path[0] == '\0') app.inputPath[0] = '\0';
  SetControlText(Item(app, IDC_INPUT_PATH), path[0] == '\0' ? "" : app.inputPath);
}

void InputCommand(AppRecord& app) {
  if (app.loadRunning) {
    RequestStop(app, JobKind::Load);
    return;
  }
  char path[kPathSize];
  ChooseOpenFile(app.dialogWindow, kInputChooser, path, kPathSize, Item(app, IDC_INPUT_PATH));
  LoadChosenFile(app, path);
}

// A file that reached the window otherwise than through its chooser is loaded as if the chooser
// had given it; nothing is loaded while a job runs, as "Input File" then starts none (the window
// refuses drops meanwhile).
void LoadGivenFile(AppRecord& app, ChooserResult result, char (&path)[kPathSize]) {
  if (AnyJobRuns(app) || result == ChooserResult::Cancelled) return;
  TakeGivenPath(app.dialogWindow, result, path, Item(app, IDC_INPUT_PATH));
  LoadChosenFile(app, path);
}

// Several files dropped at once: the first is loaded.
void DropFiles(AppRecord& app, uintptr_t drop) {
  char path[kPathSize];
  LoadGivenFile(app, DroppedFile(drop, path, kPathSize), path);
}

// Once the window is on the screen: the file the program was started with is loaded, and a box
// over the window tells why the locks are missing, once: the load's try tells it when there is a
// file to load.
void WindowShown(AppRecord& app) {
  const ChooserResult start = app.startFile;
  app.startFile = ChooserResult::Cancelled;  // once
  if (start != ChooserResult::Chosen) HasLocks(app);
  LoadGivenFile(app, start, app.startPath);
}

void CutCommand(AppRecord& app) {
  if (app.cutRunning) {
    RequestStop(app, JobKind::Cut);
    return;
  }
  if (!HasLocks(app) || !StartCutJob(app)) return;
  EnterBusyState(app, JobKind::Cut);
}

void OutputFileCommand(AppRecord& app) {
  char text[kTextSize];
  ChooseSaveFile(app.dialogWindow, kOutputChooser, text, kTextSize, Item(app, IDC_OUTPUT_PATH));
  if (std::strlen(text) >= kPathSize) {
    // outputPath holds 255 bytes; a longer path is refused, never cut to fit.
    app.outputPath[0] = '\0';
    SetControlText(Item(app, IDC_OUTPUT_PATH), "");
    ShowMessageBox(app.dialogWindow, kPathTooLong, kInfosCaption);
    return;
  }
  std::memcpy(app.outputPath, text, std::strlen(text) + 1);
}

void LoadDone(AppRecord& app) {
  const bool done = std::strcmp(app.loadBlock.job.text, kDone) == 0;
  if (!done) {
    ShowMessageBox(app.dialogWindow, LoadResultBox(app).c_str(), kInfosCaption);
    SetControlText(Item(app, IDC_INPUT_PATH), "");
  }
  JoinEndedJob(app, JobKind::Load);
  if (done) ShowStreamInfo(app);
  if (done) ShowLoadedStrip(app);
  LeaveBusyState(app, JobKind::Load);
}

void CutDone(AppRecord& app) {
  ShowMessageBox(app.dialogWindow, CutResultBox(app).c_str(), kInfosCaption);
  JoinEndedJob(app, JobKind::Cut);
  LeaveBusyState(app, JobKind::Cut);
}

// A split the window started ends with its box, the pauses it split at still marked; another
// front end tells its pieces itself.
void SplitDone(AppRecord& app) {
  JoinEndedJob(app, JobKind::Split);
  if (!app.splitDialog.started) return;
  app.splitDialog.started = false;
  ShowMessageBox(app.dialogWindow, SplitResultBox(app).c_str(), kInfosCaption);
  LeaveBusyState(app, JobKind::Split);
}

// The Split dialog plans the pieces of the loaded file; Enter there starts the job here.
void SplitCommand(AppRecord& app) {
  if (app.splitRunning) {
    RequestStop(app, JobKind::Split);
    return;
  }
  // Without the locks nothing is planned: the box says why at once.
  if (!HasFile(app) || !HasLocks(app)) return;
  if (RunDialog(IDD_SPLIT, app.dialogWindow, SplitDialogProc) != 1) return;
  if (!StartSplitJob(app, std::move(app.splitDialog.request))) {
    MarkStripPauses(app, {});
    return;
  }
  app.splitDialog.started = true;
  EnterBusyState(app, JobKind::Split);
}

void Close(AppRecord& app) {
  StopPlaying(app);  // before the frames it reads are freed
  app.playLock.Close();
  ShutdownJobs(app);
  EndDialogWindow(app.dialogWindow, 1);
}

void Command(AppRecord& app, int id) {
  switch (id) {
    case kCommandCancel:
    case IDC_EXIT:
      Close(app);
      break;
    case IDC_ABOUT:
      RunDialog(IDD_ABOUT, app.dialogWindow, AboutDialogProc);
      break;
    case IDC_OUTPUT_FILE:
      OutputFileCommand(app);
      break;
    case IDC_GO:
      CutCommand(app);
      break;
    case IDC_INPUT_FILE:
      InputCommand(app);
      break;
    case IDC_PLAY:
      PlayCommand(app, PlayChoice::Range);
      break;
    case IDC_SPLIT:
      SplitCommand(app);
      break;
    default:  // kCommandOk included: Enter does nothing
      break;
  }
}

// Space on the strip plays (Shift: around the cut; Ctrl: the ends) or stops; the rest is the
// strip's.
void PictureInputCame(AppRecord& app, const PictureInput& input) {
  if (input.kind != PictureInputKind::Key || input.key != PictureKey::Space) {
    StripInput(app, input);
    return;
  }
  PlayCommand(app, input.control ? PlayChoice::Ends
                   : input.shift ? PlayChoice::AroundCut
                                 : PlayChoice::Range);
}

}  // namespace

void InitMainDialog(AppRecord& app, WindowHandle dialog) {
  SetDialogIcon(dialog, IDI_APP);
  InitWindowControls();
  app.dialogWindow = dialog;
  app.streamInfo.frameCount = 0;
  app.frameTable = nullptr;
  app.loadRunning = false;
  app.cutRunning = false;
  app.splitRunning = false;
  app.cutLock.Reset();
  app.loadLock.Reset();
  app.splitLock.Reset();
  app.playLock.Reset();
  app.playRunning = false;
  SetControlText(Item(app, IDC_GO), kGoCaption);
  SetCheckState(Item(app, IDC_BY_FRAME), kChecked);
  EnableControl(Item(app, IDC_SPLIT), false);  // until a file is loaded
  app.splitDialog.started = false;
  ClearStrip(app);
  AcceptDroppedFiles(dialog, true);
  // A second running copy finds both names held: it gets no lock, and starts no job until the
  // first has ended. The window tells why once it shows, and at each job it is asked for.
  const bool locksMade = MakeWindowLocks(app).empty();
  if (!locksMade || app.startFile != ChooserResult::Cancelled) {
    PostWindowMessage(dialog, WM_WINDOWSHOWN);
  }
}

void OpenWhenShown(AppRecord& app, ChooserResult result, const char* path) {
  app.startFile = result;
  app.startPath[0] = '\0';
  if (result != ChooserResult::Chosen) return;
  // A path the record cannot hold whole is refused, never cut short.
  if (std::strlen(path) >= kPathSize) {
    app.startFile = ChooserResult::TooLong;
    return;
  }
  std::memcpy(app.startPath, path, std::strlen(path) + 1);
}

// A drop during a job would be lost, and one loaded when the job ends would come unasked: the
// window refuses it while the drag is over it, as it refuses a drag of no file.
void EnterBusyState(AppRecord& app, JobKind job) {
  EnableBusyControls(app, job, false);
  AcceptDroppedFiles(app.dialogWindow, false);
  SetControlText(Item(app, StartButton(job)), kStop);
}

void LeaveBusyState(AppRecord& app, JobKind job) {
  SetControlText(Item(app, StartButton(job)), StartCaption(job));
  EnableBusyControls(app, job, true);
  AcceptDroppedFiles(app.dialogWindow, true);
  SetControlText(Item(app, IDC_PERCENT), "");
  WindowHandle bar = Item(app, IDC_PROGRESS);
  SetProgressPosition(bar, ProgressRangeLow(bar));
}

void ShowStreamInfo(AppRecord& app) {
  const StreamInfoTexts texts = FormatStreamInfo(app.streamInfo);
  for (const StreamInfoRow& row : kStreamInfoRows) SetControlText(Item(app, row.controlId), row.text(texts));
  SetControlText(Item(app, IDC_VBR_TAG), VbrTagText(app.vbrHeader.kind));
}

intptr_t MainDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  AppRecord& app = appRecord;
  switch (message) {
    case kMessageInitDialog:
      InitMainDialog(app, dialog);
      break;
    case kMessageCommand:
      Command(app, CommandId(wParam));
      break;
    case kMessageClose:
      Close(app);
      break;
    case WM_CUTDONE:
      CutDone(app);
      break;
    case WM_LOADDONE:
      LoadDone(app);
      break;
    case WM_SPLITDONE:
      SplitDone(app);
      break;
    case WM_WINDOWSHOWN:
      WindowShown(app);
      break;
    case kMessageDropFiles:
      DropFiles(app, wParam);
      break;
    case kMessagePictureInput:
      PictureInputCame(app, *reinterpret_cast<const PictureInput*>(lParam));
      break;
    case WM_PLAYDONE:
      PlayDone(app);
      break;
    case kMessageTimer:
      if (CommandId(wParam) == static_cast<int>(kPlayTimer)) PlayTimer(app);
      break;
    default:
      break;
  }
  return 0;
}
