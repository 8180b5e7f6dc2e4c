// Runs a dialog of a template modally until its procedure ends it.

#include <QDialog>

#include "platform/qt/application.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/dialog_events.h"
#include "platform/qt/posted_events.h"
#include "platform/qt/window_object.h"
#include "platform/window.h"
#include "res/dialog_templates.h"

namespace {

// The first tab stop that can take the focus has it when the dialog opens.
void FocusFirstTabStop(const WindowObject& dialog) {
  for (const std::unique_ptr<WindowObject>& control : dialog.controls) {
    QWidget* widget = control->widget;
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden()) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace

intptr_t RunDialog(int templateId, WindowHandle owner, DialogProc procedure) {
  EnsureApplication();
  const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
  if (dialogTemplate == nullptr) return -1;
  std::unique_ptr<WindowObject> dialog = BuildDialog(*dialogTemplate, owner);
  dialog->procedure = procedure;
  ConnectDialogEvents(*dialog);
  ReceivePostedEvents(*dialog);
  procedure(dialog.get(), kMessageInitDialog, 0, 0);
  if (!dialog->ended) {  // the procedure may end it at once
    FocusFirstTabStop(*dialog);
    static_cast<QDialog*>(dialog->widget)->exec();
  }
  // And its controls' widgets and its receiver with it: what is still posted for it is dropped.
  delete dialog->widget;
  return dialog->result;
}

void EndDialogWindow(WindowHandle dialog, intptr_t result) {
  WindowObject* ended = dialog->dialog;
  ended->ended = true;
  ended->result = result;
  static_cast<QDialog*>(ended->widget)->done(QDialog::Accepted);
}
