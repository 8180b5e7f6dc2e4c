#pragma once
// The tests' window: records what the dialog logic and the jobs asked of it, and lets a test play
// the user's part: open the main dialog, say what the next chooser returns, type into the boxes,
// click, and handle what the workers posted. The thread that opens the dialog is the window
// thread: what other threads post (messages, texts, progress) is queued and applied there in
// posting order, by Pump, as every window layer does, so that a test sees the window as its user
// would at each message.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

struct WindowCall {
  enum Kind { Message, Range, Text, Enable, MessageBox, Dialog, End } kind;
  int controlId;  // 0 for the dialog; the template id for Dialog
  uint32_t message;
  int32_t low, high;  // Range; Enable: low is 1 for enabled
  std::string text;   // Text; MessageBox: the text (its caption in `caption`)
  std::string caption;
};

namespace recording {

WindowHandle Dialog();
// Forgets every recorded call, every posted message and the hooks; the controls keep their state.
void Clear();
// Clear, and forgets the dialog and every control's state too.
void Reset();
std::vector<WindowCall> Calls();
// Every position applied to the progress bar, in order.
std::vector<int32_t> Positions();
// Every text applied to the percentage control, in order.
std::vector<std::string> PercentTexts();
// Every message box shown, in order: its text.
std::vector<std::string> MessageBoxes();

std::string ControlText(int controlId);
bool IsEnabled(int controlId);
int CheckState(int controlId);
int32_t ProgressPosition();
bool Ended();

void SetEditText(int controlId, const std::string& text);
void SetCheckState(int controlId, int state);
// What the next choosers return: a path, or "" for a cancel.
void SetChoice(const std::string& path);
// Called while the About box is shown (RunDialog of IDD_ABOUT), with its procedure.
void OnDialog(std::function<void(DialogProc procedure)> hook);

// Creates the main dialog for the procedure and sends it kMessageInitDialog.
void Open(DialogProc procedure);
// A click on a control, Esc (kCommandCancel) or Enter (kCommandOk).
void Command(int controlId);
void CloseBox();
// The room that every picture control has from now on (none after Reset), the last picture
// shown, and input on the picture control controlId.
void SetPictureArea(PictureArea area);
Picture ShownPicture();
void PictureInputOn(int controlId, const PictureInput& input);
// Files dropped on the main dialog, which it gets only while it accepts drops; false when it
// refused them.
bool DropFiles(const std::vector<std::string>& paths);

// Called on the posting thread after each progress position, with the count posted since the
// hook was set; lets a test act at an exact point of a job.
void OnPosition(std::function<void(size_t count)> hook);

// Applies what was posted until a message comes, and hands that to the dialog's procedure;
// returns it, or 0 after the timeout.
uint32_t Pump(std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Applies what is posted now, messages included, without waiting: for work that the test's own
// thread posted.
void DeliverPosted();
// Waits for the message to be posted and takes it without handing it on, leaving what was posted
// around it queued; false after the timeout.
bool WaitForMessage(uint32_t message, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace recording
