#pragma once
// The style bits of the dialog templates, with the values the Windows dialog manager gives them,
// so that a template's style word goes into a resource script unchanged. The names differ from
// the Windows headers' macros (WS_CHILD, BS_GROUPBOX, ...), since the Windows build includes both.
//
//   bit 31 ........................... 16   15 ............. 0
//   P C . V D . . .  B F . . S . G T        type and options of the class
//
//   P popup   C child   V visible   D disabled   B border   B+F caption   S system menu
//   G group (the minimize box on a top-level window)
//   T tab stop (the maximize box on a top-level window)

#include <cstdint>

namespace style {

// Window bits, for every window.
constexpr uint32_t kPopup = 0x80000000;
constexpr uint32_t kChild = 0x40000000;
constexpr uint32_t kVisible = 0x10000000;
constexpr uint32_t kDisabled = 0x08000000;
constexpr uint32_t kCaption = 0x00C00000;  // a title bar; includes kBorder
constexpr uint32_t kBorder = 0x00800000;
constexpr uint32_t kVerticalScroll = 0x00200000;  // a scroll bar at the right edge
constexpr uint32_t kSystemMenu = 0x00080000;

// Window bits of a control: a group begins at a control with kGroup and runs to the next one;
// Tab stops only at controls with kTabStop.
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kTabStop = 0x00010000;

// The same two bits on a top-level window.
constexpr uint32_t kMinimizeBox = 0x00020000;
constexpr uint32_t kMaximizeBox = 0x00010000;

// Dialog bits.
constexpr uint32_t kDialogSetFont = 0x00000040;    // the template names its font
constexpr uint32_t kDialogModalFrame = 0x00000080;
constexpr uint32_t kDialogCenter = 0x00000800;     // centred on the screen

// A button's type is the number in its low four bits, not a set of flags.
constexpr uint32_t kButtonTypeMask = 0x0000000F;
constexpr uint32_t kPushButton = 0;
constexpr uint32_t kDefPushButton = 1;  // the button that Enter presses
constexpr uint32_t kAutoCheckBox = 3;  // a check box that a click checks and unchecks
constexpr uint32_t kGroupBox = 7;
constexpr uint32_t kAutoRadioButton = 9;  // checking it unchecks the others of its group

// A static's type is the number in its low five bits.
constexpr uint32_t kStaticTypeMask = 0x0000001F;
constexpr uint32_t kStaticLeft = 0;
constexpr uint32_t kStaticCenter = 1;
constexpr uint32_t kStaticIcon = 3;  // shows an icon resource instead of a text

// Edit box options.
constexpr uint32_t kEditMultiline = 0x00000004;  // lines, not one line
constexpr uint32_t kEditAutoHScroll = 0x00000080;  // scrolls rather than stop at the edge
constexpr uint32_t kEditReadOnly = 0x00000800;

// True when every bit of `bits` is set in `word`. Not for the types above: ask ButtonType or
// StaticType instead, since kPushButton and kStaticLeft are zero and every word "has" them.
constexpr bool HasStyle(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

constexpr uint32_t ButtonType(uint32_t word) { return word & kButtonTypeMask; }
constexpr uint32_t StaticType(uint32_t word) { return word & kStaticTypeMask; }

}  // namespace style
