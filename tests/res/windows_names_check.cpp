// Compiled, not run, by the Windows cross compiler: the resource headers stand beside the Windows
// headers without a clash of names, and their numbers are the system's.

#include <windows.h>

#include "res/dialog_templates.h"
#include "res/dialog_units.h"
#include "res/version.h"

static_assert(style::kPopup == WS_POPUP && style::kChild == WS_CHILD);
static_assert(style::kVisible == WS_VISIBLE && style::kDisabled == WS_DISABLED);
static_assert(style::kCaption == WS_CAPTION && style::kBorder == WS_BORDER);
static_assert(style::kSystemMenu == WS_SYSMENU);
static_assert(style::kGroup == WS_GROUP && style::kTabStop == WS_TABSTOP);
static_assert(style::kMinimizeBox == WS_MINIMIZEBOX && style::kMaximizeBox == WS_MAXIMIZEBOX);
static_assert(style::kDialogSetFont == DS_SETFONT && style::kDialogModalFrame == DS_MODALFRAME);
static_assert(style::kDialogCenter == DS_CENTER);
static_assert(style::kButtonTypeMask == BS_TYPEMASK && style::kPushButton == BS_PUSHBUTTON);
static_assert(style::kDefPushButton == BS_DEFPUSHBUTTON && style::kGroupBox == BS_GROUPBOX);
static_assert(style::kAutoRadioButton == BS_AUTORADIOBUTTON);
static_assert(style::kStaticTypeMask == SS_TYPEMASK && style::kStaticLeft == SS_LEFT);
static_assert(style::kStaticCenter == SS_CENTER && style::kStaticIcon == SS_ICON);
static_assert(style::kEditAutoHScroll == ES_AUTOHSCROLL && style::kEditReadOnly == ES_READONLY);
static_assert(IDC_OK == IDOK);
static_assert(FindControl(kMainDialog, IDC_GO) != nullptr);
