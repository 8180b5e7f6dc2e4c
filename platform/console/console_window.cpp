/*
 * Stands in for a window on the command line: controls are plain records in memory, and a progress
 * line on stderr is the one thing drawn. Calls that post, and SetControlText from a worker, append
 * events to a queue under the dialog's mutex. PumpConsoleDialog takes them off on the window
 * thread, applies texts, ranges and positions to the controls, and hands a posted message to the
 * dialog procedure. The queue is first in, first out, so what a worker posted before its
 * completion message has been applied when the procedure sees that message. OpenConsoleDialog has
 * to come first, since the other calls reach their state through the dialog it creates.
 */
#include "platform/console/console_window.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct WindowObject {
  WindowObject(WindowObject* dialog_, int controlId_) : dialog(dialog_), controlId(controlId_) {}
  WindowObject* dialog;
  int controlId;
  std::string text;  // window thread only
  bool enabled = true;
  int checkState = kUnchecked;
  int32_t low = 0, high = 100, position = 0;
  bool drawn = false;  // the progress bar or percentage that is drawn on stderr
};

namespace {

struct Event {
  enum Kind { Message, Text, Range, Position } kind;
  WindowObject* target;
  uint32_t message;
  int32_t low, high;  // Range; Position: low
  std::string text;
};

struct Dialog {
  WindowObject self{nullptr, 0};
  DialogProc procedure = nullptr;
  // Taken when the Dialog is constructed, so the thread that first opens the dialog stays the
  // window thread; SetControlText compares against it.
  std::thread::id windowThread = std::this_thread::get_id();
  std::mutex mutex;  // guards events and controls, which workers reach
  std::condition_variable posted;
  std::deque<Event> events;
  std::map<int, std::unique_ptr<WindowObject>> controls;
  WindowObject* bar = nullptr;
  WindowObject* percent = nullptr;
  std::string drawnLine;
  std::string label;
  std::string choice;
  std::string messageBox;
  ConsoleWindowStats stats{};  // window thread only
};

// One dialog per process is all the front end needs; it lives until the process ends, since a
// worker may still be returning when the program ends.
Dialog* theDialog = nullptr;

// The handle is ignored, since dialog and control handles alike lead to the one dialog.
Dialog& DialogOf(WindowObject*) { return *theDialog; }

void Queue(Dialog& dialog, Event event) {
  std::lock_guard<std::mutex> guard(dialog.mutex);
  dialog.events.push_back(std::move(event));
  dialog.posted.notify_one();
}

constexpr int kBarCells = 40;

void Draw(Dialog& dialog) {
  if (dialog.bar == nullptr) return;
  const WindowObject& bar = *dialog.bar;
  const int64_t span = static_cast<int64_t>(bar.high) - bar.low;
  // Worked out in 64 bits, as the product can exceed an int32_t. With the range 0 to 50000,
  // position 12500 gives 12500 * 40 / 50000 = 10 cells. An empty or reversed range gives 0.
  int64_t cells = span <= 0 ? 0 : (static_cast<int64_t>(bar.position) - bar.low) * kBarCells / span;
  cells = cells < 0 ? 0 : cells > kBarCells ? kBarCells : cells;
  std::string line = "\r[" + std::string(static_cast<size_t>(cells), '#') +
                     std::string(static_cast<size_t>(kBarCells - cells), ' ') + "] ";
  line += dialog.percent != nullptr ? dialog.percent->text : std::string();
  if (!dialog.label.empty()) line += "  " + dialog.label;
  // The carriage return only moves back to the start of the line; these spaces cover what a
  // slightly longer line left behind.
  line += "    ";
  if (line == dialog.drawnLine) return;  // draw only what changed
  dialog.drawnLine = line;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void Redraw(Dialog& dialog, const WindowObject& target) {
  if (target.drawn) Draw(dialog);
}

void Apply(Dialog& dialog, Event& event) {
  WindowObject& target = *event.target;
  switch (event.kind) {
    case Event::Text:
      target.text = event.text;
      if (target.drawn) ++dialog.stats.textsShown;
      break;
    case Event::Range:
      target.low = event.low;
      target.high = event.high;
      break;
    case Event::Position:
      target.position = event.low;
      ++dialog.stats.positionsShown;  // only a drawn bar queues positions
      break;
    case Event::Message:
      // Not reached from PumpConsoleDialog, which handles messages itself before it calls Apply.
      return;
  }
  Redraw(dialog, target);
}

ChooserResult Choose(WindowHandle owner, char* buffer, uint32_t bufferSize) {
  Dialog& d = DialogOf(owner);
  buffer[0] = '\0';
  if (d.choice.empty()) return ChooserResult::Cancelled;
  // The terminating zero needs a byte too: a buffer of 256 takes a path of at most 255 characters.
  // A longer one is refused whole, not cut. The choice is not used up, so later choosers return it
  // again until SetConsoleChoice changes it.
  if (d.choice.size() >= bufferSize) return ChooserResult::TooLong;
  std::memcpy(buffer, d.choice.c_str(), d.choice.size() + 1);
  return ChooserResult::Chosen;
}

}  // namespace

WindowHandle OpenConsoleDialog(DialogProc procedure) {
  if (theDialog == nullptr) theDialog = new Dialog;
  theDialog->procedure = procedure;
  // theDialog is set before this call because the procedure may look up controls and set their
  // texts while it initializes. A second open runs the procedure again on the same dialog, with
  // its controls as they were left.
  procedure(&theDialog->self, kMessageInitDialog, 0, 0);
  return &theDialog->self;
}

void SetConsoleChoice(WindowHandle dialog, const char* path) { DialogOf(dialog).choice = path; }

void SendConsoleCommand(WindowHandle dialog, int controlId) {
  DialogOf(dialog).procedure(dialog, kMessageCommand, static_cast<uintptr_t>(controlId), 0);
}

uint32_t PumpConsoleDialog(WindowHandle dialog) {
  Dialog& d = DialogOf(dialog);
  for (;;) {
    Event event;
    {
      // The lock covers only the removal of the event. Held during the procedure it would
      // deadlock, as GetDialogItem and the posting calls lock the same mutex, which is not
      // recursive. With nothing posted, the wait has no time limit.
      std::unique_lock<std::mutex> lock(d.mutex);
      d.posted.wait(lock, [&] { return !d.events.empty(); });
      event = std::move(d.events.front());
      d.events.pop_front();
    }
    if (event.kind == Event::Message) {
      d.procedure(dialog, event.message, 0, 0);
      return event.message;
    }
    Apply(d, event);
  }
}

std::string TakeConsoleMessageBox(WindowHandle dialog) {
  std::string text;
  text.swap(DialogOf(dialog).messageBox);
  return text;
}


// To be called before a worker starts: PostProgressPosition reads the drawn mark on the worker's
// thread without the lock, and drops positions while it is unset.
void ShowConsoleProgress(WindowHandle dialog, int progressBarId, int percentId) {
  Dialog& d = DialogOf(dialog);
  d.bar = GetDialogItem(dialog, progressBarId);
  d.percent = GetDialogItem(dialog, percentId);
  d.bar->drawn = true;
  d.percent->drawn = true;
}

ConsoleWindowStats TakeConsoleWindowStats(WindowHandle dialog) {
  Dialog& d = DialogOf(dialog);
  const ConsoleWindowStats stats = d.stats;
  d.stats = ConsoleWindowStats{};
  return stats;
}

void SetConsoleProgressLabel(WindowHandle dialog, const std::string& label) {
  DialogOf(dialog).label = label;
}

void ClearConsoleProgress(WindowHandle dialog) {
  Dialog& d = DialogOf(dialog);
  if (d.drawnLine.empty()) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(d.drawnLine.size()), "");
  std::fflush(stderr);
  // Forgetting the line lets the next Draw print it again even if it is the same.
  d.drawnLine.clear();
}

intptr_t RunDialog(int, WindowHandle, DialogProc) { return -1; }

// The command line ends its session itself once the dialog procedure has closed it.
void EndDialogWindow(WindowHandle, intptr_t) {}

void InitWindowControls() {}

void SetDialogIcon(WindowHandle, int) {}

WindowHandle GetDialogItem(WindowHandle dialog, int controlId) {
  Dialog& d = DialogOf(dialog);
  std::lock_guard<std::mutex> guard(d.mutex);
  // A control comes into being when its id is first asked for, so the result is never null, even
  // for an id no dialog has. The map holds pointers, so a handle stays valid as more controls are
  // added.
  std::unique_ptr<WindowObject>& control = d.controls[controlId];
  if (!control) control = std::make_unique<WindowObject>(dialog, controlId);
  return control.get();
}

void EnableControl(WindowHandle control, bool enabled) { control->enabled = enabled; }

void SetControlText(WindowHandle control, const char* text) {
  Dialog& d = DialogOf(control);
  // On the window thread the text takes effect at once, ahead of any still queued, and is not
  // counted in textsShown. From another thread the event carries its own copy, so the caller's
  // buffer, such as the local one in ShowProgress, may go away.
  if (std::this_thread::get_id() == d.windowThread) {
    control->text = text;
    Redraw(d, *control);
    return;
  }
  Queue(d, {Event::Text, control, 0, 0, 0, text});
}

uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize) {
  // bufferSize must be at least 1, or the subtraction wraps. A longer text is cut to fit: "abcdef"
  // with a size of 4 gives "abc" and returns 3.
  const size_t length = edit->text.size() < bufferSize - 1 ? edit->text.size() : bufferSize - 1;
  edit->text.copy(buffer, length);
  buffer[length] = '\0';
  return static_cast<uint32_t>(length);
}

void SetCheckState(WindowHandle button, int state) { button->checkState = state; }

int ReadCheckState(WindowHandle button) { return button->checkState; }

int32_t ProgressRangeLow(WindowHandle progressBar) { return progressBar->low; }

// A console shows no pictures.
PictureArea PictureAreaOf(WindowHandle) { return {}; }
void ShowPicture(WindowHandle, const Picture&) {}

void SetProgressPosition(WindowHandle progressBar, int32_t position) {
  progressBar->position = position;
  Redraw(DialogOf(progressBar), *progressBar);
}

void ShowMessageBox(WindowHandle owner, const char* text, const char*) {
  DialogOf(owner).messageBox = text;
}

ChooserResult RunOpenChooser(WindowHandle owner, const FileChooser&, char* buffer,
                             uint32_t bufferSize) {
  return Choose(owner, buffer, bufferSize);
}

ChooserResult RunSaveChooser(WindowHandle owner, const FileChooser&, char* buffer,
                             uint32_t bufferSize) {
  return Choose(owner, buffer, bufferSize);
}

void PostWindowMessage(WindowHandle dialog, uint32_t message) {
  Queue(DialogOf(dialog), {Event::Message, dialog, message, 0, 0, {}});
}

void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high) {
  // Queued even for a bar that is not drawn, unlike positions, because ProgressRangeLow reads the
  // stored range back.
  Queue(DialogOf(progressBar), {Event::Range, progressBar, 0, low, high, {}});
}

void PostProgressPosition(WindowHandle progressBar, int32_t position) {
  if (!progressBar->drawn) return;  // nobody sees this bar
  Queue(DialogOf(progressBar), {Event::Position, progressBar, 0, position, 0, {}});
}

// The command line starts nothing that a timer would follow.
void StartWindowTimer(WindowHandle, uint32_t, uint32_t) {}
void StopWindowTimer(WindowHandle, uint32_t) {}
