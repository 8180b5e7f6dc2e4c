#pragma once
// A dialog template as plain data: what the Windows dialog manager reads from a DIALOG resource,
// and what the Qt window layer builds its widgets from. Texts are NUL-terminated 8-bit strings;
// positions and sizes are dialog units (see dialog_units.h).

#include <cstddef>
#include <cstdint>
#include <span>

#include "res/dialog_style.h"

// The id of a control that nothing addresses; a resource stores it as 65535.
constexpr int kNoControlId = -1;

// Picture: a control that the window layer paints from what the dialog logic describes (the
// overview strip); the Windows program registers its class.
enum class ControlClass : uint8_t { Static, Button, Edit, Progress, Picture };

// The window class that the dialog manager creates for a control of this class.
constexpr const char* ClassName(ControlClass controlClass) {
  switch (controlClass) {
    case ControlClass::Static: return "STATIC";
    case ControlClass::Button: return "BUTTON";
    case ControlClass::Edit: return "EDIT";
    case ControlClass::Progress: return "msctls_progress32";
    case ControlClass::Picture: return "TrimmoxPicture";
  }
  return "";
}

struct ControlTemplate {
  int id;  // kNoControlId, or an id of resource_ids.h
  ControlClass controlClass;
  const char* text;  // the initial text; empty for none
  int x, y, width, height;
  uint32_t style;  // the whole style word, window and class bits (dialog_style.h)
  int icon = 0;    // the icon resource that a style::kStaticIcon static shows; 0 otherwise
};

struct DialogTemplate {
  int id;  // IDD_MAIN, IDD_ABOUT
  const char* caption;
  int x, y, width, height;
  uint32_t style;
  const char* fontName;
  int pointSize;
  // In template order, which is also the order of Tab and of the groups.
  std::span<const ControlTemplate> controls;
};

// The control of the dialog with this id, or null when it has none (kNoControlId included).
constexpr const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
  if (id == kNoControlId) return nullptr;
  for (const ControlTemplate& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// The index of the control that begins the group of controls[index]: the nearest control at or
// before it with style::kGroup, else the first. A group runs up to the next control with kGroup;
// the dialog manager's arrow keys move within it, and checking one of its auto radio buttons
// unchecks the others.
constexpr size_t GroupStart(std::span<const ControlTemplate> controls, size_t index) {
  while (index > 0 && !style::HasStyle(controls[index].style, style::kGroup)) --index;
  return index;
}
