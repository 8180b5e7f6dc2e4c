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

#include "platform/win32/window_handles.h"
#include "platform/window.h"

namespace {

// The program's own messages lie in WM_USER's range (kMessageUser); the layer's in WM_APP's.
constexpr UINT kApplyText = WM_APP + 1;  // wParam: the control; lParam: a malloc'ed text

// One per running dialog, on RunDialog's stack, found through the dialog's DWLP_USER.
struct DialogState {
  DialogProc procedure;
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

INT_PTR CALLBACK ForwardToProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    lParam = 0;  // the procedure's parameter, as DialogBoxParamA's would be
  }
  DialogState* state = StateOf(dialog);
  if (state == nullptr) return FALSE;  // WM_SETFONT and the like come before WM_INITDIALOG
  switch (message) {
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
  DialogState state{procedure};
  return DialogBoxParamA(ProgramInstance(), MAKEINTRESOURCEA(templateId), Window(owner),
                         ForwardToProcedure, reinterpret_cast<LPARAM>(&state));
}

void EndDialogWindow(WindowHandle dialog, intptr_t result) { EndDialog(Window(dialog), result); }

void InitWindowControls() { InitCommonControls(); }

void SetDialogIcon(WindowHandle dialog, int iconId) {
  HICON icon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(iconId));
  SendMessageA(Window(dialog), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

WindowHandle GetDialogItem(WindowHandle dialog, int controlId) {
  return Handle(GetDlgItem(Window(dialog), controlId));
}

void EnableControl(WindowHandle control, bool enabled) { EnableWindow(Window(control), enabled); }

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
  MessageBoxA(TopDialog(Window(owner)), text, caption, MB_OK);
}

void AcceptDroppedFiles(WindowHandle dialog) { DragAcceptFiles(Window(dialog), TRUE); }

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
