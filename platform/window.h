#pragma once
// What the dialog logic and the jobs ask of a window system. A front end links exactly one
// implementation: the desktop window (qt/), the native Windows dialog manager (win32/), the
// console (console/), or the tests' recording double.
//
// A dialog is run modally from a template of res/ with a dialog procedure, the one routine that
// handles its messages; the window layer only turns its native events into those messages.
// Everything here runs on the window thread, except the three posting calls and SetControlText,
// which a worker may make: they never wait for the window thread. What one thread posts is
// handled in the order it was posted, each post on its own: the jobs post only the positions and
// percentages that change what the bar shows, a few hundred a job, so the window layers need no
// thinning of their own.
//
// The names keep clear of the Windows headers' macros (WM_*, BST_*, IDOK), which the Windows
// build includes beside this file; the values are the Windows dialog manager's.

#include <cstdint>

#include "platform/picture.h"

struct WindowObject;
using WindowHandle = WindowObject*;

// Handles one message of a dialog; returns 0 for every message, as dialog procedures do.
using DialogProc = intptr_t (*)(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// The messages a dialog procedure receives from the window layer.
constexpr uint32_t kMessageClose = 0x0010;       // the close box, Alt+F4
constexpr uint32_t kMessageInitDialog = 0x0110;  // the dialog and its controls exist
constexpr uint32_t kMessageCommand = 0x0111;     // wParam: the control id in its low 16 bits
// Files dropped on a dialog that accepts them; wParam: the drop, which DroppedFile reads while
// this message is handled.
constexpr uint32_t kMessageDropFiles = 0x0233;
// A timer of the dialog (StartWindowTimer) has run out again; wParam: the timer's id.
constexpr uint32_t kMessageTimer = 0x0113;
constexpr uint32_t kMessageUser = 0x0400;        // the first message a program may define
// Input on a picture control (ShowPicture); wParam: the control id in its low 16 bits, lParam: a
// PictureInput, which lives while this message is handled.
constexpr uint32_t kMessagePictureInput = kMessageUser + 0x200;

// Command ids of the window system itself.
constexpr int kCommandOk = 1;      // Enter, where the dialog has a default button
constexpr int kCommandCancel = 2;  // Esc

constexpr int kUnchecked = 0;
constexpr int kChecked = 1;

constexpr int CommandId(uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
// What a command tells of its control, in the high 16 bits of wParam: 0 for a click; for an
// edit box, that its text changed, by the user or by SetControlText.
constexpr uint32_t kEditChanged = 0x0300;
constexpr uint32_t CommandCode(uintptr_t wParam) { return static_cast<uint32_t>((wParam >> 16) & 0xFFFF); }

// Creates the dialog of a template (res/dialog_templates.h), modal to owner (null: none), sends
// it kMessageInitDialog and runs until EndDialogWindow; returns the result given there, or -1
// when the dialog could not be created.
intptr_t RunDialog(int templateId, WindowHandle owner, DialogProc procedure);
void EndDialogWindow(WindowHandle dialog, intptr_t result);

// The window system's controls need setting up once before a dialog holds one (a no-op where
// nothing needs it).
void InitWindowControls();
void SetDialogIcon(WindowHandle dialog, int iconId);

WindowHandle GetDialogItem(WindowHandle dialog, int controlId);
void EnableControl(WindowHandle control, bool enabled);
// Sets a control's text: at once on the window thread, queued in posting order from any other.
void SetControlText(WindowHandle control, const char* text);
// Copies line 0 of an edit control, at most bufferSize - 1 characters and a terminating zero;
// returns the number of characters copied.
uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize);
void SetCheckState(WindowHandle button, int state);
int ReadCheckState(WindowHandle button);
int32_t ProgressRangeLow(WindowHandle progressBar);
void SetProgressPosition(WindowHandle progressBar, int32_t position);

// A modal box with the text, the caption and an OK button, owned by owner; returns once the user
// has closed it. Posted messages are still handled meanwhile.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption);

struct FileFilter {
  const char* description;  // "Mp3 File"
  const char* pattern;      // "*.mp3"; "*.*" matches every name
};

struct FileChooser {
  const char* title;
  const FileFilter* filters;  // the first one is selected
  uint32_t filterCount;
  const char* defaultExtension;  // appended to a name typed without one
  bool mustExist;                // open: only an existing file can be chosen
  bool confirmOverwrite;         // save: the user confirms before an existing file is chosen
};

enum class ChooserResult {
  Cancelled,  // by the user, or the chooser failed; first, so that a zero result chose nothing
  Chosen,     // buffer holds the path, in the system's 8-bit encoding
  TooLong,    // the chosen path does not fit the buffer; nothing was cut to fit
  // The chosen name has characters that the system's 8-bit encoding cannot hold (a legacy code
  // page of Windows); nothing was put in their place.
  OutsideCodePage,
};

// The system's open and save choosers, modal to owner. The buffer is empty unless Chosen.
ChooserResult RunOpenChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize);
ChooserResult RunSaveChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize);

// From now on files dropped on the dialog reach its procedure as kMessageDropFiles (where nothing
// can be dropped, nothing comes); with accept false, until it is called again, the dialog refuses
// a drag of files as the drag goes over it, so that the pointer shows it before the drop.
void AcceptDroppedFiles(WindowHandle dialog, bool accept);
// The first file of the drop into the buffer, as a chooser gives it: Chosen, TooLong or
// OutsideCodePage; Cancelled when the drop holds no file. The buffer is empty unless Chosen.
ChooserResult DroppedFile(uintptr_t drop, char* buffer, uint32_t bufferSize);

// The dialog's procedure gets kMessageTimer with timerId every intervalMs milliseconds, from now
// until StopWindowTimer; starting a timer that runs starts it afresh. A timer id is not 0.
void StartWindowTimer(WindowHandle dialog, uint32_t timerId, uint32_t intervalMs);
void StopWindowTimer(WindowHandle dialog, uint32_t timerId);

// Any thread. Queues a message for the dialog's procedure, with wParam and lParam 0.
void PostWindowMessage(WindowHandle dialog, uint32_t message);
void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high);
void PostProgressPosition(WindowHandle progressBar, int32_t position);

// What the user did on a picture control: the mouse at x (pixels from its left edge), or a key
// while it has the focus.
enum class PictureInputKind : uint8_t {
  LeftPress,   // the left button pressed
  LeftDrag,    // the pointer moved with the left button held
  RightPress,
  Wheel,       // steps > 0 away from the user
  Scroll,      // a sideways wheel, or the wheel with Shift: steps > 0 to the right
  Key,
};
enum class PictureKey : uint8_t { Left, Right, Home, End, B, N, Space };
struct PictureInput {
  PictureInputKind kind;
  int32_t x;
  int32_t steps;
  PictureKey key;
  bool shift;  // with Shift held (keys)
  bool control;  // with Ctrl held (keys)
};

// The room of a picture control; all zero for a null handle or a control that shows no pictures.
PictureArea PictureAreaOf(WindowHandle control);
// Shows the picture in the control from now on, in place of the one before (null: nothing).
void ShowPicture(WindowHandle control, const Picture& picture);
