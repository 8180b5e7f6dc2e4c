#pragma once
// The Split dialog IDD_SPLIT, which the main window's "Split..." button opens: where the pieces
// start, where they go and what they are called, and the pieces that this makes, listed.

#include <array>

#include "res/dialog_style.h"
#include "res/dialog_template.h"
#include "res/resource_ids.h"

namespace split_rows {
using namespace style;

constexpr uint32_t kLabel = kChild | kVisible | kGroup | kStaticLeft;
constexpr uint32_t kBox = kChild | kVisible | kGroupBox;
constexpr uint32_t kButton = kChild | kVisible | kTabStop | kPushButton;
constexpr uint32_t kDefaultButton = kChild | kVisible | kTabStop | kDefPushButton;
constexpr uint32_t kRadio = kChild | kVisible | kAutoRadioButton;
constexpr uint32_t kFirstRadio = kRadio | kGroup;
constexpr uint32_t kCheckBox = kChild | kVisible | kTabStop | kGroup | kAutoCheckBox;
constexpr uint32_t kTextBox = kChild | kVisible | kBorder | kTabStop | kEditAutoHScroll;
// The first box after a group of radio buttons ends the group, so that the arrows stay in it.
constexpr uint32_t kFirstTextBox = kTextBox | kGroup;
constexpr uint32_t kPathBox = kTextBox | kEditReadOnly;
constexpr uint32_t kListBox =
    kChild | kVisible | kBorder | kTabStop | kGroup | kVerticalScroll | kEditMultiline | kEditReadOnly;

static_assert(kCheckBox == 0x50030003);
static_assert(kListBox == 0x50A30804);

using enum ControlClass;
constexpr int kNone = kNoControlId;

// clang-format off
// In template order, which is the order of Tab: the four ways first, so that they are one group.
// A radio button or check box is as wide as its text: Qt takes a click beside the text for none.
inline constexpr std::array<ControlTemplate, 26> kSplitControls{{
  {kNone,                Button, "Split at",        7,   5, 246, 78, kBox},
  {IDC_SPLIT_PAUSES,     Button, "Pauses below",   14,  18,  58, 10, kFirstRadio},
  {IDC_SPLIT_PARTS,      Button, "Parts",          14,  33,  32, 10, kRadio},
  {IDC_SPLIT_EVERY,      Button, "Every",          14,  48,  32, 10, kRadio},
  {IDC_SPLIT_CUE,        Button, "CUE sheet",      14,  63,  48, 10, kRadio},
  {IDC_SPLIT_DECIBELS,   Edit,   "",               78,  17,  30, 12, kFirstTextBox},
  {kNone,                Static, "dB for",        112,  19,  24,  8, kLabel},
  {IDC_SPLIT_SECONDS,    Edit,   "",              138,  17,  30, 12, kTextBox},
  {kNone,                Static, "s",             172,  19,  10,  8, kLabel},
  {IDC_SPLIT_PART_COUNT, Edit,   "",               78,  32,  30, 12, kFirstTextBox},
  {IDC_SPLIT_LENGTH,     Edit,   "",               78,  47,  50, 12, kFirstTextBox},
  {IDC_SPLIT_CUE_PATH,   Edit,   "",               78,  62, 126, 12, kPathBox | kGroup},
  {IDC_SPLIT_CUE_FILE,   Button, "Sheet...",      208,  61,  40, 14, kButton},
  {kNone,                Static, "Folder",          9,  91,  28,  8, kLabel},
  {IDC_SPLIT_FOLDER,     Edit,   "",               40,  89, 213, 12, kFirstTextBox},
  {kNone,                Static, "Names",           9, 107,  28,  8, kLabel},
  {IDC_SPLIT_NAME,       Edit,   "",               40, 105, 213, 12, kFirstTextBox},
  {IDC_SPLIT_GAPLESS,    Button, "Gapless",         9, 123,  45, 10, kCheckBox},
  {kNone,                Static, "Tags",           70, 124,  20,  8, kLabel},
  {IDC_SPLIT_TAGS_NONE,  Button, "None",           94, 123,  34, 10, kFirstRadio},
  {IDC_SPLIT_TAGS_COPY,  Button, "Copy",          132, 123,  34, 10, kRadio},
  {IDC_SPLIT_TAGS_CUE,   Button, "From CUE",      170, 123,  50, 10, kRadio},
  {kNone,                Static, "Pieces",          9, 140,  40,  8, kLabel},
  {IDC_SPLIT_PIECES,     Edit,   "",                7, 150, 246, 76, kListBox},
  {IDC_OK,               Button, "Split",         146, 232,  50, 14, kDefaultButton},
  {IDC_CANCEL,           Button, "Cancel",        203, 232,  50, 14, kButton},
}};
// clang-format on

constexpr uint32_t kModalDialog = kPopup | kCaption | kSystemMenu | kDialogModalFrame |
                                  kDialogCenter | kDialogSetFont;

}  // namespace split_rows

inline constexpr DialogTemplate kSplitDialog{IDD_SPLIT, "Split", 0, 0, 260, 253,
                                             split_rows::kModalDialog, "MS Sans Serif", 8,
                                             split_rows::kSplitControls};
