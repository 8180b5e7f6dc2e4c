// The picture control of the Windows dialog (the overview strip): a window class of the program's
// own, which paints the picture the dialog procedure gives it (ShowPicture) and sends the mouse
// and the keys on it to its dialog as kMessagePictureInput.

#include <windows.h>
#include <windowsx.h>

#include <cstdlib>

#include "platform/win32/window_handles.h"
#include "platform/window.h"
#include "res/dialog_template.h"

namespace {

// What one control keeps, from WM_NCCREATE to WM_NCDESTROY.
struct PictureState {
  Picture picture;
  HFONT font = nullptr;  // the dialog's, which the dialog manager hands every control
  int pressX = 0;        // where the left button went down
  bool dragging = false;  // the pointer has gone far enough from there to be a drag
  int wheel = 0;          // what a fine wheel turned short of a step
};

PictureState* StateOf(HWND window) {
  return reinterpret_cast<PictureState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

COLORREF Mixed(COLORREF a, COLORREF b, int percent) {
  auto mix = [&](int x, int y) { return (x * (100 - percent) + y * percent) / 100; };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

// The same inks as the desktop window's, from the system's colours.
COLORREF InkColour(Ink ink) {
  const COLORREF base = GetSysColor(COLOR_WINDOW);
  switch (ink) {
    case Ink::Background: return base;
    case Ink::Level: return Mixed(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 0), 23);
    case Ink::Unknown: return Mixed(base, GetSysColor(COLOR_BTNSHADOW), 60);
    case Ink::Pause: return Mixed(base, RGB(230, 170, 20), 45);
    case Ink::Range: return Mixed(base, GetSysColor(COLOR_HIGHLIGHT), 30);
    case Ink::Cursor: return RGB(200, 30, 30);
    case Ink::Scale: return GetSysColor(COLOR_WINDOWTEXT);
  }
  return base;
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Into a bitmap first, so that a redraw never flickers.
void Paint(HWND window, const PictureState& state) {
  PAINTSTRUCT paint;
  HDC screen = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  Fill(dc, client, GetSysColor(COLOR_BTNFACE));
  for (const PictureRect& r : state.picture.rects) {
    Fill(dc, RECT{r.x, r.y, r.x + r.width, r.y + r.height}, InkColour(r.ink));
  }
  SetBkMode(dc, TRANSPARENT);
  for (const PictureText& text : state.picture.texts) {
    SetTextColor(dc, InkColour(text.ink));
    TextOutA(dc, text.x, text.y, text.text.c_str(), static_cast<int>(text.text.size()));
  }
  // The edge, in the highlight while the strip has the focus.
  HBRUSH edge = CreateSolidBrush(GetSysColor(GetFocus() == window ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
  FrameRect(dc, &client, edge);
  DeleteObject(edge);
  BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EndPaint(window, &paint);
}

void Send(HWND window, PictureInput input) {
  const auto id = static_cast<WPARAM>(static_cast<uint16_t>(GetDlgCtrlID(window)));
  SendMessageA(GetParent(window), kMessagePictureInput, id, reinterpret_cast<LPARAM>(&input));
}

void SendKey(HWND window, WPARAM key) {
  PictureKey pressed;
  switch (key) {
    case VK_LEFT: pressed = PictureKey::Left; break;
    case VK_RIGHT: pressed = PictureKey::Right; break;
    case VK_HOME: pressed = PictureKey::Home; break;
    case VK_END: pressed = PictureKey::End; break;
    case 'B': pressed = PictureKey::B; break;
    case 'N': pressed = PictureKey::N; break;
    case VK_SPACE: pressed = PictureKey::Space; break;
    default: return;
  }
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  Send(window, {PictureInputKind::Key, 0, 0, pressed, shift, control});
}

// A wheel's turn: the wheel zooms around the pointer, Shift with it or a sideways wheel scrolls.
void SendWheel(HWND window, PictureState& state, WPARAM wParam, LPARAM lParam, bool sideways) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // on the screen
  ScreenToClient(window, &point);
  state.wheel += GET_WHEEL_DELTA_WPARAM(wParam);
  const int steps = state.wheel / WHEEL_DELTA;
  state.wheel -= steps * WHEEL_DELTA;
  if (steps == 0) return;
  if (sideways) {
    Send(window, {PictureInputKind::Scroll, point.x, steps, PictureKey::Left, false, false});
  } else if ((GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0) {
    Send(window, {PictureInputKind::Scroll, point.x, -steps, PictureKey::Left, false, false});
  } else {
    Send(window, {PictureInputKind::Wheel, point.x, steps, PictureKey::Left, false, false});
  }
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PictureState* state = StateOf(window);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PictureState));
      break;
    case WM_NCDESTROY:
      delete state;
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      if (state != nullptr) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state != nullptr ? state->font : nullptr);
    case WM_GETDLGCODE:
      // The arrows and the letters come here; Tab and Esc stay the dialog manager's.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      if (state != nullptr) Paint(window, *state);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      SetCapture(window);
      state->pressX = GET_X_LPARAM(lParam);
      state->dragging = false;
      Send(window, {PictureInputKind::LeftPress, GET_X_LPARAM(lParam), 0, PictureKey::Left, false, false});
      return 0;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) == 0) return 0;
      state->dragging = state->dragging ||
                        std::abs(GET_X_LPARAM(lParam) - state->pressX) >= GetSystemMetrics(SM_CXDRAG);
      if (state->dragging) {
        Send(window, {PictureInputKind::LeftDrag, GET_X_LPARAM(lParam), 0, PictureKey::Left, false, false});
      }
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      return 0;
    case WM_RBUTTONDOWN:
      SetFocus(window);
      Send(window, {PictureInputKind::RightPress, GET_X_LPARAM(lParam), 0, PictureKey::Left, false, false});
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      SendWheel(window, *state, wParam, lParam, message == WM_MOUSEHWHEEL);
      return 0;
    case WM_KEYDOWN:
      SendKey(window, wParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterPictureClass() {
  WNDCLASSA picture{};
  picture.style = CS_HREDRAW | CS_VREDRAW;
  picture.lpfnWndProc = PictureProc;
  picture.hInstance = ProgramInstance();
  picture.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  picture.lpszClassName = ClassName(ControlClass::Picture);
  // A second registration fails with ERROR_CLASS_ALREADY_EXISTS, and the first one stands.
  RegisterClassA(&picture);
}

PictureArea PictureAreaOf(WindowHandle control) {
  HWND window = Window(control);
  PictureState* state = window != nullptr ? StateOf(window) : nullptr;
  if (state == nullptr) return {};
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, state->font != nullptr ? state->font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE digit{};
  GetTextExtentPoint32A(dc, "0", 1, &digit);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return {client.right, client.bottom, digit.cx, metrics.tmHeight};
}

void ShowPicture(WindowHandle control, const Picture& picture) {
  HWND window = Window(control);
  PictureState* state = window != nullptr ? StateOf(window) : nullptr;
  if (state == nullptr) return;
  state->picture = picture;
  InvalidateRect(window, nullptr, FALSE);
}
