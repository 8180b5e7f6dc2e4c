// The window seam on the Windows dialog manager itself: a dialog is the DIALOG resource of its
// template id, run by DialogBoxParamA; a WindowHandle is the HWND. The dialog manager's own
// handling (Esc as IDCANCEL, the close box as WM_CLOSE, the radio group, Tab) reaches the
// program's procedure unchanged, since the values of window.h are the system's.
//
// A worker never waits for the window thread: SetWindowTextA and SendMessageA to a window of
// another thread wait until that thread handles them, and the window thread may itself be
// waiting for the worker (the shutdown). So what a worker asks for is posted: a text to the dialog
// as a private message that applies it there, a progress range or position to the bar as the
// bar's own message. Messages that one thread posts to windows of one thread share that thread's
// queue, so they are handled in the order the worker posted them. Every position is posted: the
// jobs already leave out the reports that would change nothing, so there are a few hundred a job.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/window_handles.h"
#include "platform/window.h"
#include "res/dialog_templates.h"
#include "res/dialog_units.h"

namespace {

// The program's own messages lie in WM_USER's range (kMessageUser); the layer's in WM_APP's.
constexpr UINT kApplyText = WM_APP + 1;  // wParam: the control; lParam: a malloc'ed text

// One per running dialog, on RunDialog's stack, found through the dialog's DWLP_USER.
struct DialogState {
  DialogProc procedure;
  const DialogTemplate* layout;  // the template the resource was made from
  bool ended;                    // EndDialogWindow was called
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// A dialog that ends leaves the texts queued for it unapplied; their copies are freed here.
void DropQueuedTexts(HWND dialog) {
  MSG message;
  while (PeekMessageA(&message, dialog, kApplyText, kApplyText, PM_REMOVE)) {
    std::free(reinterpret_cast<char*>(message.lParam));
  }
}

// The width in pixels of the static's text in its font.
int TextWidth(HWND control, const char* text) {
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

// Where the font that stands in for the template's is wider than the labels are (Wine's), the
// dialog is laid out again with the horizontal unit widened until every label's text fits, as the
// Qt window lays it out; where the font fits (Windows' own), nothing moves. The dialog keeps its
// centre.
void FitLabelsToTheirTexts(HWND dialog, const DialogTemplate& layout) {
  RECT base{0, 0, 4, 8};
  MapDialogRect(dialog, &base);
  DialogBaseUnits units{base.right, base.bottom};
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    children.push_back(c);
  }
  if (children.size() != layout.controls.size()) return;
  std::vector<LabelWidth> labels;
  for (size_t i = 0; i < children.size(); ++i) {
    const ControlTemplate& control = layout.controls[i];
    if (control.controlClass != ControlClass::Static || control.text[0] == '\0' ||
        style::StaticType(control.style) == style::kStaticIcon) {
      continue;
    }
    labels.push_back({control.width, TextWidth(children[i], control.text)});
  }
  const int fitted = FittedUnitX(units.x, labels);
  if (fitted == units.x) return;
  units.x = fitted;
  for (size_t i = 0; i < children.size(); ++i) {
    const ControlTemplate& control = layout.controls[i];
    const PixelRect at = DialogUnitsToPixels(control.x, control.y, control.width, control.height, units);
    // An icon static keeps the size of its icon.
    const UINT keep = style::StaticType(control.style) == style::kStaticIcon &&
                              control.controlClass == ControlClass::Static
                          ? SWP_NOSIZE
                          : 0;
    SetWindowPos(children[i], nullptr, at.x, at.y, at.width, at.height,
                 SWP_NOZORDER | SWP_NOACTIVATE | keep);
  }
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const PixelRect size = DialogUnitsToPixels(0, 0, layout.width, layout.height, units);
  const int width = size.width + (window.right - window.left) - client.right;
  const int height = size.height + (window.bottom - window.top) - client.bottom;
  SetWindowPos(dialog, nullptr, window.left - (width - (window.right - window.left)) / 2, window.top,
               width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ForwardToProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    lParam = 0;  // the procedure's parameter, as DialogBoxParamA's would be
  }
  DialogState* state = StateOf(dialog);
  if (state == nullptr) return FALSE;  // WM_SETFONT and the like come before WM_INITDIALOG
  switch (message) {
    case WM_INITDIALOG: {
      if (state->layout != nullptr) FitLabelsToTheirTexts(dialog, *state->layout);
      // The dialog manager would show the dialog only once its loop has nothing left to do, after
      // what the procedure posted as it opened: a box that tells why a file cannot be loaded would
      // come first, over no window. So it is shown as soon as it is made, unless the procedure
      // showed it itself or ended it at once.
      const INT_PTR handled = state->procedure(Handle(dialog), message, wParam, lParam);
      if (!state->ended && !IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
      return handled;
    }
    case kApplyText: {
      char* text = reinterpret_cast<char*>(lParam);
      SetWindowTextA(reinterpret_cast<HWND>(wParam), text);
      std::free(text);
      return TRUE;
    }
    case WM_DROPFILES: {
      // The drop lives while its message is handled (DroppedFile), and is freed here.
      state->procedure(Handle(dialog), message, wParam, lParam);
      DragFinish(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    }
    case WM_DESTROY:
      DropQueuedTexts(dialog);
      break;
    default:
      break;
  }
  return state->procedure(Handle(dialog), message, wParam, lParam);
}

bool OnWindowThread(HWND window) {
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The dialog that handles what is posted for one of its controls.
HWND DialogOf(HWND window) {
  return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(window) : window;
}

// The dialog that takes the user's input in place of the window: the window itself, or, while a
// modal dialog it owns holds it disabled, that dialog's own topmost one. It is found by ownership,
// not by which window was last active, which depends on the focus the desktop gives.
HWND TopDialog(HWND window) {
  struct Search {
    HWND owner;
    HWND found;
  };
  while (window != nullptr && !IsWindowEnabled(window)) {
    Search search{window, nullptr};
    EnumThreadWindows(
        GetWindowThreadProcessId(window, nullptr),
        [](HWND candidate, LPARAM parameter) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(parameter);
          if (GetWindow(candidate, GW_OWNER) != s.owner || !IsWindowEnabled(candidate)) return TRUE;
          s.found = candidate;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) break;
    window = search.found;
  }
  return window;
}

// The width a box needs for its caption to show whole: the caption's text in the title bar's font,
// and room for the system menu's icon and three buttons beside it, as many as a window manager
// may draw on any window.
int CaptionWidth(HWND box) {
  char caption[256] = "";
  GetWindowTextA(box, caption, sizeof caption);
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
  HDC dc = GetDC(box);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE text{};
  GetTextExtentPoint32A(dc, caption, static_cast<int>(std::strlen(caption)), &text);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  DeleteObject(font);
  return text.cx + 4 * GetSystemMetrics(SM_CYCAPTION);
}

// The system sizes a message box to its text and button, which for a short text ("Done") leaves
// the caption "I..." beside the title bar's buttons. Once the box has laid itself out (its
// WM_INITDIALOG has returned), it is widened to its caption about its middle, and its controls
// move with the middle.
void WidenToCaption(HWND box) {
  RECT at{};
  GetWindowRect(box, &at);
  const int grow = CaptionWidth(box) - (at.right - at.left);
  if (grow <= 0) return;
  SetWindowPos(box, nullptr, at.left - grow / 2, at.top, at.right - at.left + grow, at.bottom - at.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT place{};
    GetWindowRect(c, &place);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(c, nullptr, place.left + grow / 2, place.top, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  }
}

thread_local HHOOK boxHook = nullptr;  // while ShowMessageBox runs a box

LRESULT CALLBACK WatchOpeningBox(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = boxHook;
  const auto* handled = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && handled->message == WM_INITDIALOG) {
    boxHook = nullptr;
    UnhookWindowsHookEx(hook);
    WidenToCaption(handled->hwnd);
    return 0;
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

HINSTANCE ProgramInstance() {
  // The instance that WinMain is given is the module of the program file.
  return GetModuleHandleA(nullptr);
}

intptr_t RunDialog(int templateId, WindowHandle owner, DialogProc procedure) {
  // A template may hold a progress bar and a picture, whose classes must exist before the dialog
  // is made.
  InitCommonControls();
  RegisterPictureClass();
  DialogState state{procedure, FindDialogTemplate(templateId), false};
  return DialogBoxParamA(ProgramInstance(), MAKEINTRESOURCEA(templateId), Window(owner),
                         ForwardToProcedure, reinterpret_cast<LPARAM>(&state));
}

void EndDialogWindow(WindowHandle dialog, intptr_t result) {
  if (DialogState* state = StateOf(Window(dialog))) state->ended = true;
  EndDialog(Window(dialog), result);
}

void InitWindowControls() { InitCommonControls(); }

void SetDialogIcon(WindowHandle dialog, int iconId) {
  HICON icon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(iconId));
  SendMessageA(Window(dialog), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

WindowHandle GetDialogItem(WindowHandle dialog, int controlId) {
  return Handle(GetDlgItem(Window(dialog), controlId));
}

void EnableControl(WindowHandle control, bool enabled) { EnableWindow(Window(control), enabled); }

// WM_TIMER reaches the procedure as every other message does: its number is kMessageTimer's.
void StartWindowTimer(WindowHandle dialog, uint32_t timerId, uint32_t intervalMs) {
  SetTimer(Window(dialog), timerId, intervalMs, nullptr);
}

void StopWindowTimer(WindowHandle dialog, uint32_t timerId) { KillTimer(Window(dialog), timerId); }

void SetControlText(WindowHandle control, const char* text) {
  HWND window = Window(control);
  if (OnWindowThread(window)) {
    SetWindowTextA(window, text);
    return;
  }
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) return;
  std::memcpy(copy, text, size);
  if (!PostMessageA(DialogOf(window), kApplyText, reinterpret_cast<WPARAM>(window),
                    reinterpret_cast<LPARAM>(copy))) {
    std::free(copy);
  }
}

uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize) {
  // EM_GETLINE reads the buffer's size from its first WORD and writes no terminating zero.
  if (bufferSize < 2) {
    if (bufferSize == 1) buffer[0] = '\0';
    return 0;
  }
  const WORD room = static_cast<WORD>(bufferSize - 1 < 0xFFFF ? bufferSize - 1 : 0xFFFF);
  std::memcpy(buffer, &room, sizeof room);
  const LRESULT copied = SendMessageA(Window(edit), EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer));
  const uint32_t length = copied > 0 ? static_cast<uint32_t>(copied) : 0;
  buffer[length] = '\0';
  return length;
}

void SetCheckState(WindowHandle button, int state) {
  SendMessageA(Window(button), BM_SETCHECK, state == kChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int ReadCheckState(WindowHandle button) {
  return (SendMessageA(Window(button), BM_GETSTATE, 0, 0) & BST_CHECKED) != 0 ? kChecked : kUnchecked;
}

int32_t ProgressRangeLow(WindowHandle progressBar) {
  return static_cast<int32_t>(SendMessageA(Window(progressBar), PBM_GETRANGE, TRUE, 0));
}

void SetProgressPosition(WindowHandle progressBar, int32_t position) {
  SendMessageA(Window(progressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption) {
  // A box disables its owner while it runs and enables it as it closes, which would free a window
  // that a modal dialog (the About box) still holds disabled: the box goes over that dialog.
  boxHook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchOpeningBox, nullptr, GetCurrentThreadId());
  MessageBoxA(TopDialog(Window(owner)), text, caption, MB_OK);
  if (boxHook != nullptr) {  // no box opened
    UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
  }
}

void AcceptDroppedFiles(WindowHandle dialog, bool accept) {
  DragAcceptFiles(Window(dialog), accept ? TRUE : FALSE);
}

ChooserResult DroppedFile(uintptr_t drop, char* buffer, uint32_t bufferSize) {
  // In its wide form, as the choosers are read: the 8-bit one would put look-alikes in place of
  // what the code page cannot hold, and name another file.
  buffer[0] = '\0';
  const auto files = reinterpret_cast<HDROP>(drop);
  if (DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0) == 0) return ChooserResult::Cancelled;
  const UINT length = DragQueryFileW(files, 0, nullptr, 0);
  std::wstring path(length + 1, L'\0');
  path.resize(DragQueryFileW(files, 0, path.data(), length + 1));
  return NarrowedPath(path, buffer, bufferSize);
}

void PostWindowMessage(WindowHandle dialog, uint32_t message) {
  PostMessageA(Window(dialog), message, 0, 0);
}

void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high) {
  PostMessageA(Window(progressBar), PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void PostProgressPosition(WindowHandle progressBar, int32_t position) {
  PostMessageA(Window(progressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
