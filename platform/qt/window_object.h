#pragma once
// What a handle of the desktop window layer stands for: a dialog or one of its controls, with the
// widget that shows it. Shared by the files of platform/qt only.

#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window.h"
#include "res/dialog_units.h"

class QObject;
class QWidget;

struct WindowObject {
  QWidget* widget = nullptr;       // the QDialog of a dialog, or the control's widget
  WindowObject* dialog = nullptr;  // the dialog a control belongs to; a dialog's is itself
  int controlId = 0;
  // Where the template puts the control. A static grows beyond it when its text needs more room,
  // and returns to it when the text fits again.
  QRect templateRect;

  // A dialog.
  DialogProc procedure = nullptr;
  std::vector<std::unique_ptr<WindowObject>> controls;  // in template order
  DialogBaseUnits units{};  // what its template's dialog units are laid out in
  bool ended = false;       // EndDialogWindow was called
  intptr_t result = 0;
  QObject* postedReceiver = nullptr;  // what other threads post for it and its controls goes here
};

// The widget that a dialog owned by this handle gets as its parent: the owner's dialog, or none.
QWidget* OwnerWidget(WindowHandle owner);
