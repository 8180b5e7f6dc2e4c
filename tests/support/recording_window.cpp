/*
 * Keeps the whole window in one State under one mutex: requests from the dialog logic and the
 * workers are recorded there, and what is posted waits in a queue. Pump and DeliverPosted drain
 * that queue on the caller's thread, applying texts, ranges and positions and handing messages to
 * the procedure. The procedure and the hooks run with the mutex released, because they may call
 * back into functions that lock it and std::mutex is not recursive. Open has to come before any
 * input, as it stores the procedure and names the window thread.
 */
#include "tests/support/recording_window.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "res/resource_ids.h"
#include "tests/support/held_job.h"

// What a WindowHandle points to here: only an id, under which the control's state is looked up.
// The main dialog has id 0 and is recognised by its address.
struct WindowObject {
  int controlId;
};

namespace {

// Made with these defaults the first time an id is looked up, even by a getter, so a control
// nobody has touched reads as enabled, unchecked and empty.
struct Control {
  std::string text;
  bool enabled = true;
  int checkState = kUnchecked;
  int32_t low = 0, high = 100, position = 0;
};

// Work that another thread posted, kept for the window thread in posting order, as every window
// layer keeps it.
struct Posted {
  enum Kind { Message, Text, Range, Position } kind;
  int controlId;
  uint32_t message;
  int32_t low, high;  // Range; Position: low
  std::string text;
};

struct State {
  std::mutex mutex;
  std::condition_variable posted;
  // Until Open sets it, this is the thread that first called state().
  std::thread::id windowThread = std::this_thread::get_id();
  WindowObject dialog{0};
  DialogProc procedure = nullptr;
  // Not cleared by Reset, so a handle that the dialog logic has kept stays valid from one test to
  // the next.
  std::map<int, std::unique_ptr<WindowObject>> handles;
  std::map<int, Control> controls;
  std::vector<WindowCall> calls;
  std::vector<int32_t> positions;
  std::vector<std::string> percentTexts;
  std::vector<std::string> messageBoxes;
  std::deque<Posted> queue;
  // Counted when a position is posted, whereas positions grows only when one is applied; the two
  // differ while items are queued.
  size_t positionsPosted = 0;
  std::string choice;
  bool ended = false;
  bool acceptsDrops = false;
  PictureArea pictureArea{};
  Picture picture;
  std::function<void(size_t)> positionHook;
  std::function<void(DialogProc)> dialogHook;
};

// Never destroyed: a worker may still be returning when the process ends.
State& state() {
  static State* instance = new State;
  return *instance;
}

void Record(State& s, WindowCall call) { s.calls.push_back(std::move(call)); }

// The percentage history grows here, at the moment of applying, so a text still in the queue is
// not yet part of it.
void ApplyText(State& s, int controlId, const std::string& text) {
  s.controls[controlId].text = text;
  if (controlId == IDC_PERCENT) s.percentTexts.push_back(text);
}

// On the window thread, with the mutex held: what a posted item changes; a message is handed to
// the procedure by the caller, without the mutex.
void Apply(State& s, const Posted& item) {
  switch (item.kind) {
    case Posted::Text:
      ApplyText(s, item.controlId, item.text);
      return;
    case Posted::Range:
      s.controls[item.controlId].low = item.low;
      s.controls[item.controlId].high = item.high;
      return;
    case Posted::Position:
      s.controls[item.controlId].position = item.low;
      s.positions.push_back(item.low);
      return;
    case Posted::Message:
      return;
  }
}

// Queues an item, with the mutex held. Notified under the lock: once the waiter goes on, the
// poster is done with the condition.
void Queue(State& s, Posted item) {
  s.queue.push_back(std::move(item));
  s.posted.notify_all();
}

// Both choosers answer from the stored choice, which stays set for later calls. The size check
// leaves room for the terminator: a path of 4 characters needs a buffer of 5, and with 4 the
// result is TooLong and the buffer holds an empty string. bufferSize must be at least 1.
ChooserResult Choose(char* buffer, uint32_t bufferSize) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  buffer[0] = '\0';
  if (s.choice.empty()) return ChooserResult::Cancelled;
  if (s.choice.size() >= bufferSize) return ChooserResult::TooLong;
  std::memcpy(buffer, s.choice.c_str(), s.choice.size() + 1);
  return ChooserResult::Chosen;
}

}  // namespace

// Returns at once instead of waiting for a user; a test that wants to act while the dialog is up
// does so in the hook.
intptr_t RunDialog(int templateId, WindowHandle, DialogProc procedure) {
  State& s = state();
  std::function<void(DialogProc)> hook;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    Record(s, {WindowCall::Dialog, templateId, 0, 0, 0, {}, {}});
    // Copied so that it can run after the lock is released, even if it replaces or clears the
    // stored hook.
    hook = s.dialogHook;
  }
  if (hook) hook(procedure);
  return 1;
}

void EndDialogWindow(WindowHandle dialog, intptr_t result) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  Record(s, {WindowCall::End, dialog->controlId, 0, static_cast<int32_t>(result), 0, {}, {}});
  // The end of any dialog is recorded, but only the main one counts as ended.
  if (dialog == &s.dialog) s.ended = true;
}

void InitWindowControls() {}
void SetDialogIcon(WindowHandle, int) {}

WindowHandle GetDialogItem(WindowHandle, int controlId) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // One object per id, made on first request, so repeated lookups give the same pointer.
  auto& handle = s.handles[controlId];
  if (!handle) handle = std::make_unique<WindowObject>(WindowObject{controlId});
  return handle.get();
}

// Takes effect at once on whichever thread calls it, unlike a text, which another thread has to
// queue.
void EnableControl(WindowHandle control, bool enabled) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.controls[control->controlId].enabled = enabled;
  Record(s, {WindowCall::Enable, control->controlId, 0, enabled ? 1 : 0, 0, {}, {}});
}

void SetControlText(WindowHandle control, const char* text) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Recorded at the call, so a worker's text shows in Calls() before ControlText() returns it.
  Record(s, {WindowCall::Text, control->controlId, 0, 0, 0, text, {}});
  // The window thread's own text is applied immediately, ahead of older texts that are still
  // queued.
  if (std::this_thread::get_id() == s.windowThread) {
    ApplyText(s, control->controlId, text);
  } else {
    Queue(s, {Posted::Text, control->controlId, 0, 0, 0, text});
  }
}

uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  const std::string& text = s.controls[edit->controlId].text;
  // Cuts the text to fit: 10 characters read into a buffer of 8 give 7 and the terminator. A
  // bufferSize of 0 would wrap around in the subtraction, so it must be at least 1.
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), bufferSize - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

void SetCheckState(WindowHandle button, int checkState) {
  // No lock is taken here, since the function called takes it and a second lock on the same thread
  // would deadlock.
  recording::SetCheckState(button->controlId, checkState);
}

int ReadCheckState(WindowHandle button) { return recording::CheckState(button->controlId); }

PictureArea PictureAreaOf(WindowHandle control) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // All controls share one area; a null control has an empty one.
  return control == nullptr ? PictureArea{} : s.pictureArea;
}

void ShowPicture(WindowHandle control, const Picture& picture) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (control != nullptr) s.picture = picture;
}

int32_t ProgressRangeLow(WindowHandle progressBar) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.controls[progressBar->controlId].low;
}

// Sets the position directly and leaves Positions() alone, which lists only what came through the
// queue.
void SetProgressPosition(WindowHandle progressBar, int32_t position) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.controls[progressBar->controlId].position = position;
}

void ShowMessageBox(WindowHandle, const char* text, const char* caption) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.messageBoxes.push_back(text);
  Record(s, {WindowCall::MessageBox, 0, 0, 0, 0, text, caption});
}

ChooserResult RunOpenChooser(WindowHandle, const FileChooser&, char* buffer, uint32_t bufferSize) {
  return Choose(buffer, bufferSize);
}

ChooserResult RunSaveChooser(WindowHandle, const FileChooser&, char* buffer, uint32_t bufferSize) {
  return Choose(buffer, bufferSize);
}

void AcceptDroppedFiles(WindowHandle dialog, bool accept) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (dialog == &s.dialog) s.acceptsDrops = accept;
}

ChooserResult DroppedFile(uintptr_t drop, char* buffer, uint32_t bufferSize) {
  // drop is the address of the vector given to DropFiles, which outlives the procedure's call.
  // Only the first path is read; the others are ignored.
  const auto& paths = *reinterpret_cast<const std::vector<std::string>*>(drop);
  buffer[0] = '\0';
  if (paths.empty()) return ChooserResult::Cancelled;
  if (paths.front().size() >= bufferSize) return ChooserResult::TooLong;
  std::memcpy(buffer, paths.front().c_str(), paths.front().size() + 1);
  return ChooserResult::Chosen;
}

void PostWindowMessage(WindowHandle window, uint32_t message) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  Record(s, {WindowCall::Message, window->controlId, message, 0, 0, {}, {}});
  // A message to any other window is recorded but not queued, so Pump does not see it.
  if (window == &s.dialog) Queue(s, {Posted::Message, 0, message, 0, 0, {}});
}

// ProgressRangeLow returns the old low end until the window thread has applied this item.
void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  Record(s, {WindowCall::Range, progressBar->controlId, 0, low, high, {}, {}});
  Queue(s, {Posted::Range, progressBar->controlId, 0, low, high, {}});
}

// Leaves no entry in Calls(); a position shows in Positions() once applied.
void PostProgressPosition(WindowHandle progressBar, int32_t position) {
  State& s = state();
  std::function<void(size_t)> hook;
  size_t count;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    Queue(s, {Posted::Position, progressBar->controlId, 0, position, 0, {}});
    hook = s.positionHook;
    // Numbered under the same lock as the queueing, so two posting threads cannot get the same
    // count.
    count = ++s.positionsPosted;
  }
  // Runs on the posting thread with the mutex free, so it can hold the job at this position while
  // the test reads the window.
  if (hook) hook(count);
  PositionPosted();
}

namespace recording {

WindowHandle Dialog() { return &state().dialog; }

void Reset() {
  // Clear locks the mutex itself, so it has to run before the lock below is taken.
  Clear();
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.procedure = nullptr;
  s.controls.clear();
  s.choice.clear();
  s.ended = false;
  s.acceptsDrops = false;
  s.pictureArea = {};
  s.picture = {};
}

// Queued texts, ranges and positions are dropped along with the messages, so those updates do not
// reach the controls.
void Clear() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.calls.clear();
  s.positions.clear();
  s.percentTexts.clear();
  s.messageBoxes.clear();
  s.queue.clear();
  s.positionsPosted = 0;
  s.positionHook = nullptr;
  s.dialogHook = nullptr;
}

// Returns a copy made under the lock, so the caller can look at it while workers go on recording.
// The callers name T because a lambda does not deduce a function pointer type; the lambda must
// capture nothing, which is why the getters that take an id lock for themselves.
template <typename T>
T Read(T (*read)(State&)) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return read(s);
}

std::vector<WindowCall> Calls() { return Read<std::vector<WindowCall>>([](State& s) { return s.calls; }); }
std::vector<int32_t> Positions() { return Read<std::vector<int32_t>>([](State& s) { return s.positions; }); }
std::vector<std::string> PercentTexts() {
  return Read<std::vector<std::string>>([](State& s) { return s.percentTexts; });
}
std::vector<std::string> MessageBoxes() {
  return Read<std::vector<std::string>>([](State& s) { return s.messageBoxes; });
}
bool Ended() { return Read<bool>([](State& s) { return s.ended; }); }
int32_t ProgressPosition() {
  return Read<int32_t>([](State& s) { return s.controls[IDC_PROGRESS].position; });
}

std::string ControlText(int controlId) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.controls[controlId].text;
}

bool IsEnabled(int controlId) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.controls[controlId].enabled;
}

int CheckState(int controlId) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.controls[controlId].checkState;
}

// Typed text goes straight into the control, with no recorded call and no entry in PercentTexts().
void SetEditText(int controlId, const std::string& text) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.controls[controlId].text = text;
}

void SetCheckState(int controlId, int checkState) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.controls[controlId].checkState = checkState;
}

void SetChoice(const std::string& path) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.choice = path;
}

void OnDialog(std::function<void(DialogProc)> hook) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.dialogHook = std::move(hook);
}

void OnPosition(std::function<void(size_t count)> hook) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.positionHook = std::move(hook);
  // Starts the count again, so the first position posted after this reaches the hook as 1.
  s.positionsPosted = 0;
}

// The window thread is set before the procedure runs, so texts set while it handles the init
// message are applied directly. The inner scope frees the mutex for the procedure's own calls.
void Open(DialogProc procedure) {
  {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.procedure = procedure;
    s.windowThread = std::this_thread::get_id();
  }
  procedure(Dialog(), kMessageInitDialog, 0, 0);
}

// The lock is gone by the time the caller invokes the result. It is null before Open and after
// Reset, so the input functions below need an open dialog.
static DialogProc Procedure() { return Read<DialogProc>([](State& s) { return s.procedure; }); }

// Handled on the calling thread before this returns; queued items stay queued.
void Command(int controlId) {
  Procedure()(Dialog(), kMessageCommand, static_cast<uintptr_t>(controlId), 0);
}

void CloseBox() { Procedure()(Dialog(), kMessageClose, 0, 0); }

void SetPictureArea(PictureArea area) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.pictureArea = area;
}

Picture ShownPicture() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.picture;
}

// The procedure gets the address of input, which is good only for the length of this call.
void PictureInputOn(int controlId, const PictureInput& input) {
  Procedure()(Dialog(), kMessagePictureInput, static_cast<uintptr_t>(controlId),
              reinterpret_cast<intptr_t>(&input));
}

bool DropFiles(const std::vector<std::string>& paths) {
  {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.acceptsDrops) return false;
  }
  Procedure()(Dialog(), kMessageDropFiles, reinterpret_cast<uintptr_t>(&paths), 0);
  return true;
}

// Applies what is queued, in order, up to the first message, which it takes; 0 when the queue
// empties first. With the mutex held.
uint32_t ApplyUpToMessage(State& s) {
  while (!s.queue.empty()) {
    Posted item = std::move(s.queue.front());
    s.queue.pop_front();
    if (item.kind == Posted::Message) return item.message;
    Apply(s, item);
  }
  return 0;
}

uint32_t Pump(std::chrono::milliseconds timeout) {
  State& s = state();
  // Fixed once, so a stream of progress updates without a message does not prolong the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint32_t message = 0;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    while ((message = ApplyUpToMessage(s)) == 0) {
      // Waiting releases the mutex so that workers can post. An item that arrives just as the time
      // runs out gets one more pass, because the queue is checked too; updates applied before a
      // timeout stay applied.
      if (s.posted.wait_until(lock, deadline) == std::cv_status::timeout &&
          s.queue.empty()) {
        return 0;
      }
    }
  }
  Procedure()(Dialog(), message, 0, 0);
  return message;
}

// Locks afresh for each message, so anything the procedure posts while handling one is delivered
// in this same call. Updates behind the last message are applied as well.
void DeliverPosted() {
  while (true) {
    uint32_t message;
    {
      State& s = state();
      std::lock_guard<std::mutex> guard(s.mutex);
      message = ApplyUpToMessage(s);
    }
    if (message == 0) return;
    Procedure()(Dialog(), message, 0, 0);
  }
}

// Applies nothing, so controls keep their state while it waits. A message already in the queue is
// found without waiting.
bool WaitForMessage(uint32_t message, std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  const auto isIt = [message](const Posted& item) {
    return item.kind == Posted::Message && item.message == message;
  };
  const bool arrived = s.posted.wait_for(lock, timeout, [&] {
    return std::find_if(s.queue.begin(), s.queue.end(), isIt) != s.queue.end();
  });
  if (!arrived) return false;
  // Takes only the earliest match; a second post of the same message stays queued.
  s.queue.erase(std::find_if(s.queue.begin(), s.queue.end(), isIt));
  return true;
}

}  // namespace recording

// No test of the dialog logic waits for a timer: the window tests run the real ones.
void StartWindowTimer(WindowHandle, uint32_t, uint32_t) {}
void StopWindowTimer(WindowHandle, uint32_t) {}
