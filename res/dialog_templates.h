#pragma once
// The program's two dialogs, the main window IDD_MAIN and the About box IDD_ABOUT: the one
// source from which the resource script (make_rc) and every window layer build them.

#include <array>

#include "res/dialog_style.h"
#include "res/dialog_template.h"
#include "res/resource_ids.h"
#include "res/split_template.h"

// The rows of the two templates and the shorthand they are written in.
namespace dialog_rows {
using namespace style;

// The style words that the controls share; each is checked against its number.
constexpr uint32_t kLabel = kChild | kVisible | kGroup | kStaticLeft;
constexpr uint32_t kCentredLabel = kChild | kVisible | kGroup | kStaticCenter;
constexpr uint32_t kIcon = kChild | kVisible | kStaticIcon;
constexpr uint32_t kBox = kChild | kVisible | kGroupBox;
constexpr uint32_t kButton = kChild | kVisible | kTabStop | kPushButton;
constexpr uint32_t kDefaultButton = kChild | kVisible | kTabStop | kDefPushButton;
constexpr uint32_t kRadio = kChild | kVisible | kAutoRadioButton;
// The first of a group of radio buttons begins it: the arrow keys then go round the buttons alone.
constexpr uint32_t kFirstRadio = kRadio | kGroup;
constexpr uint32_t kPathBox =
    kChild | kVisible | kBorder | kTabStop | kEditReadOnly | kEditAutoHScroll;
// The path box without kEditReadOnly, so the user can type here: 0x50810880 less 0x800 is
// 0x50810080.
constexpr uint32_t kNumberBox = kChild | kVisible | kBorder | kTabStop | kEditAutoHScroll;
constexpr uint32_t kProgressBar = kChild | kVisible | kBorder;

static_assert(kLabel == 0x50020000);
static_assert(kCentredLabel == 0x50020001);
static_assert(kIcon == 0x50000003);
static_assert(kBox == 0x50000007);
static_assert(kButton == 0x50010000);
static_assert(kDefaultButton == 0x50010001);
static_assert(kRadio == 0x50000009);
static_assert(kFirstRadio == 0x50020009);
static_assert(kPathBox == 0x50810880);
static_assert(kNumberBox == 0x50810080);
static_assert(kProgressBar == 0x50800000);

// A modal dialog with a caption, a system menu and its own font, centred on the screen.
constexpr uint32_t kModalDialog =
    kPopup | kCaption | kSystemMenu | kDialogModalFrame | kDialogCenter | kDialogSetFont;
// On a top-level window these two bits are the title bar's boxes, though they equal kGroup and
// kTabStop: 0x80C808C0 + 0x30000 is 0x80CB08C0.
constexpr uint32_t kMainWindow = kModalDialog | kMinimizeBox | kMaximizeBox;
static_assert(kModalDialog == 0x80C808C0);
static_assert(kMainWindow == 0x80CB08C0);

using enum ControlClass;
// Many rows can share this id because FindControl answers null for it; a control that code has to
// look up needs an id of its own.
constexpr int kNone = kNoControlId;

// clang-format off
// The main window's controls in template order. A row: id, class, text, x, y, width, height,
// style; its comment: the control's number.
inline constexpr std::array<ControlTemplate, 42> kMainControls{{
  {kNone,            Static,   "Frames",         19,  82,  24,  8, kLabel},         // 1
  {kNone,            Button,   "Mp3 Files",      12,   9, 205, 45, kBox},           // 2
  {IDC_INPUT_PATH,   Edit,     "",               16,  20, 139, 12, kPathBox},       // 3
  {IDC_INPUT_FILE,   Button,   "Input File",    161,  19,  52, 14, kButton},        // 4
  {IDC_OUTPUT_PATH,  Edit,     "",               16,  37, 139, 12, kPathBox},       // 5
  {IDC_OUTPUT_FILE,  Button,   "Output File",   161,  36,  52, 14, kButton},        // 6
  {kNone,            Button,   "Mp3 Info",       13,  55, 110, 68, kBox},           // 7
  {kNone,            Static,   "Duration",       20,  73,  28,  8, kLabel},         // 8
  {IDC_DURATION_HMS, Static,   "",               49,  73,  29,  8, kLabel},         // 9 h:mm:ss
  {kNone,            Static,   "Kbit",           20, 100,  13,  8, kLabel},         // 10
  {IDC_BITRATE,      Static,   "",               42, 100,  40,  8, kLabel},         // 11
  {IDC_FRAMES,       Static,   "",               49,  82,  37,  8, kLabel},         // 12
  {kNone,            Static,   "Hertz",          20, 109,  18,  8, kLabel},         // 13
  {IDC_SAMPLERATE,   Static,   "",               42, 109,  77,  8, kLabel},         // 14
  {IDC_BY_FRAME,     Button,   "Frame",          18, 133,  35, 10, kFirstRadio},    // 15
  {IDC_BY_TIME,      Button,   "Time",           18, 148,  31, 10, kRadio},         // 16
  {kNone,            Static,   "Begin",          57, 135,  19,  8, kLabel},         // 17
  {IDC_BEGIN,        Edit,     "",               81, 133,  35, 12, kNumberBox},     // 18
  {kNone,            Static,   "End",            57, 150,  14,  8, kLabel},         // 19
  {IDC_END,          Edit,     "",               81, 149,  35, 12, kNumberBox},     // 20
  {IDC_GO,           Button,   "Go !",          140, 127,  65, 14, kButton},        // 21
  {kNone,            Button,   "Cut",            13, 123, 110, 43, kBox},           // 22
  {IDC_PROGRESS,     Progress, "Progress1",       7, 184, 216,  6, kProgressBar},   // 23
  {IDC_PERCENT,      Static,   "",               95, 172,  39,  8, kCentredLabel},  // 24
  {IDC_EXIT,         Button,   "Exit",          140, 143,  65, 14, kButton},        // 25
  {IDC_ABOUT,        Button,   "About",         140, 160,  65, 14, kButton},        // 26
  {kNone,            Static,   "ID3 Tag",       136,  64,  27,  8, kLabel},         // 27
  {kNone,            Static,   "ID3v2",         136,  73,  20,  8, kLabel},         // 28
  {kNone,            Static,   "Bad frames",     20,  91,  36,  8, kLabel},         // 29
  {IDC_ID3V1,        Static,   "",              167,  64,  13,  8, kLabel},         // 30
  {IDC_ID3V2,        Static,   "",              167,  73,  13,  8, kLabel},         // 31
  {IDC_BAD_FRAMES,   Static,   "",               59,  91,  32,  8, kLabel},         // 32
  {kNone,            Static,   "Wave embedded", 136,  82,  56,  8, kLabel},         // 33
  {IDC_WAVE,         Static,   "",              196,  82,  13,  8, kLabel},         // 34
  {IDC_DURATION_SEC, Static,   "",               83,  73,  34,  8, kLabel},         // 35 seconds
  {kNone,            Button,   "Adds",          128,  55,  88, 68, kBox},           // 36
  {kNone,            Static,   "Mpeg",           20,  64,  19,  8, kLabel},         // 37
  {kNone,            Static,   "Layer",          54,  64,  18,  8, kLabel},         // 38
  {IDC_MPEG_VERSION, Static,   "",               41,  64,  12,  9, kLabel},         // 39
  {IDC_LAYER,        Static,   "",               75,  64,  12,  9, kLabel},         // 40
  {kNone,            Static,   "VBR Tag",       136,  91,  30,  8, kLabel},         // 41
  {IDC_VBR_TAG,      Static,   "",              167,  91,  24,  8, kLabel},         // 42 the kind
}};

// The About box's controls in template order.
inline constexpr std::array<ControlTemplate, 4> kAboutControls{{
  {IDC_OK,         Button, "OK",                        46, 61,  50, 14, kDefaultButton},  // 1
  {kNone,          Static, "Trimmox Version " TRIMMOX_RELEASE, 15, 11, 118, 8, kLabel},    // 2
  {kNone,          Static, "Frames cut byte for byte.", 14, 48, 115,  8, kLabel},          // 3 credits
  {IDC_ABOUT_ICON, Static, "",                          24, 24,  20, 20, kIcon, IDI_APP},  // 4
}};
// clang-format on

}  // namespace dialog_rows

// The size leaves a margin of 7 units around the progress bar: it ends at 7 + 216 = 223 of 230
// across and at 184 + 6 = 190 of 197 down. The controls member is a view of the array, not a copy,
// so the array has to have static storage.
inline constexpr DialogTemplate kMainDialog{
    IDD_MAIN, "Trimmox", 0, 0, 230, 197, dialog_rows::kMainWindow, "MS Sans Serif", 8,
    dialog_rows::kMainControls};

// The font decides the size of a dialog unit, so another font or point size rescales all
// positions. The OK button is centred: 46 units to its left, 143 - 96 = 47 to its right.
inline constexpr DialogTemplate kAboutDialog{
    IDD_ABOUT, "About", 0, 0, 143, 87, dialog_rows::kModalDialog, "MS Sans Serif", 8,
    dialog_rows::kAboutControls};

static_assert(kMainDialog.controls.size() == 42);

// Below the main window's controls and across it, after them in Tab order: the overview strip,
// which each window layer paints itself, and under it the buttons that play the range and open
// the Split dialog.
inline constexpr ControlTemplate kMainStrip{IDC_STRIP, ControlClass::Picture, "", 7, 196, 216, 56,
                                            style::kChild | style::kVisible | style::kTabStop};
inline constexpr ControlTemplate kMainPlay{IDC_PLAY, ControlClass::Button, "Play", kMainStrip.x,
                                           kMainStrip.y + kMainStrip.height + 4, 65, 14,
                                           dialog_rows::kButton};
// Beside Play, after it in Tab order: the button that opens the Split dialog.
inline constexpr ControlTemplate kMainSplitButton{
    IDC_SPLIT, ControlClass::Button, "Split...", kMainPlay.x + kMainPlay.width + 4, kMainPlay.y,
    65, 14, dialog_rows::kButton};
inline constexpr std::array<ControlTemplate, 3> kMainAdded{kMainStrip, kMainPlay,
                                                           kMainSplitButton};

constexpr std::array<ControlTemplate, 45> WithStrip(const std::array<ControlTemplate, 42>& controls) {
  std::array<ControlTemplate, 45> all{};
  for (size_t i = 0; i < controls.size(); ++i) all[i] = controls[i];
  for (size_t i = 0; i < kMainAdded.size(); ++i) all[controls.size() + i] = kMainAdded[i];
  return all;
}
inline constexpr std::array<ControlTemplate, 45> kMainControlsWithStrip =
    WithStrip(dialog_rows::kMainControls);

// The main window as every window layer makes it: the template's controls, then those below it.
inline constexpr DialogTemplate kMainDialogWithStrip{
    IDD_MAIN, kMainDialog.caption, kMainDialog.x, kMainDialog.y, kMainDialog.width,
    kMainPlay.y + kMainPlay.height + 7, kMainDialog.style, kMainDialog.fontName,
    kMainDialog.pointSize, kMainControlsWithStrip};
static_assert(kAboutDialog.controls.size() == 4);

// The template with this id as the windows make it (IDD_MAIN with the strip, IDD_ABOUT,
// IDD_SPLIT), or null.
constexpr const DialogTemplate* FindDialogTemplate(int templateId) {
  for (const DialogTemplate* dialogTemplate : {&kMainDialogWithStrip, &kAboutDialog, &kSplitDialog}) {
    if (dialogTemplate->id == templateId) return dialogTemplate;
  }
  return nullptr;
}
