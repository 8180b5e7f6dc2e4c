#pragma once
// A dialog and its controls made from a template of res/, laid out in pixels of the dialog's font.

#include <memory>

#include "platform/qt/window_object.h"
#include "res/dialog_template.h"

class QWidget;

// The dialog, not yet shown, owned by owner (null: none), in dialog units no smaller than its
// owner's.
std::unique_ptr<WindowObject> BuildDialog(const DialogTemplate& dialogTemplate, WindowHandle owner);
