// The overview strip's picture control on the real dialog manager: its room and letters, the
// picture it paints, and the mouse, the wheel and the keys on it as the procedure's input.

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"
#include "res/resource_ids.h"

namespace {

HWND Window(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }

std::vector<PictureInput> inputs;  // what the procedure was given, in order

constexpr uint32_t kAllPosted = kMessageUser + 7;  // after the input the test posted

// The input that the test posts to the strip once the dialog is made, then the message that
// ends the dialog.
void PostInput(HWND strip, HWND dialog) {
  const int drag = GetSystemMetrics(SM_CXDRAG);
  PostMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
  PostMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30 + drag - 1, 5));  // no drag yet
  PostMessageA(strip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30 + drag + 10, 5));
  PostMessageA(strip, WM_LBUTTONUP, 0, MAKELPARAM(30 + drag + 10, 5));
  PostMessageA(strip, WM_MOUSEMOVE, 0, MAKELPARAM(90, 5));  // no button held: nothing
  PostMessageA(strip, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(60, 5));
  POINT screen{40, 5};
  ClientToScreen(strip, &screen);
  PostMessageA(strip, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  PostMessageA(strip, WM_MOUSEHWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  PostMessageA(strip, WM_KEYDOWN, VK_RIGHT, 1);
  PostMessageA(strip, WM_KEYDOWN, 'N', 1);
  PostMessageA(strip, WM_KEYDOWN, 'X', 1);  // not the strip's: nothing
  PostMessageA(dialog, kAllPosted, 0, 0);
}

intptr_t StripProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kMessageInitDialog: {
      WindowHandle strip = GetDialogItem(dialog, IDC_STRIP);
      EXPECT_NE(strip, nullptr);
      const PictureArea area = PictureAreaOf(strip);
      EXPECT_GT(area.width, 300);
      EXPECT_GT(area.height, 50);
      EXPECT_GT(area.letterWidth, 2);
      EXPECT_GT(area.lineHeight, 8);
      Picture picture;
      picture.rects.push_back({0, 0, area.width, area.height, Ink::Background});
      picture.rects.push_back({10, 10, 5, 20, Ink::Level});
      picture.texts.push_back({2, area.height - area.lineHeight, Ink::Scale, "0:00"});
      ShowPicture(strip, picture);
      EXPECT_EQ(PictureAreaOf(GetDialogItem(dialog, IDC_BEGIN)).width, 0);  // no picture there
      PostInput(Window(strip), Window(dialog));
      break;
    }
    case kMessagePictureInput:
      EXPECT_EQ(CommandId(wParam), IDC_STRIP);
      inputs.push_back(*reinterpret_cast<const PictureInput*>(lParam));
      break;
    case kAllPosted:
      EndDialogWindow(dialog, 1);
      break;
    default:
      break;
  }
  return 0;
}

TEST(Win32Picture, TheStripHandsItsMouseWheelAndKeysToTheProcedure) {
  inputs.clear();
  ASSERT_EQ(RunDialog(IDD_MAIN, nullptr, StripProc), 1);
  const int drag = GetSystemMetrics(SM_CXDRAG);
  struct Expected {
    PictureInputKind kind;
    int32_t x;
    int32_t steps;
    PictureKey key;
  } const expected[] = {
      {PictureInputKind::LeftPress, 30, 0, PictureKey::Left},
      {PictureInputKind::LeftDrag, 30 + drag + 10, 0, PictureKey::Left},
      {PictureInputKind::RightPress, 60, 0, PictureKey::Left},
      {PictureInputKind::Wheel, 40, 2, PictureKey::Left},
      {PictureInputKind::Scroll, 40, -1, PictureKey::Left},
      {PictureInputKind::Key, 0, 0, PictureKey::Right},
      {PictureInputKind::Key, 0, 0, PictureKey::N},
  };
  ASSERT_EQ(inputs.size(), std::size(expected));
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inputs[i].kind, expected[i].kind);
    EXPECT_EQ(inputs[i].x, expected[i].x);
    EXPECT_EQ(inputs[i].steps, expected[i].steps);
    if (inputs[i].kind == PictureInputKind::Key) {
      EXPECT_EQ(inputs[i].key, expected[i].key);
    }
  }
}

}  // namespace
