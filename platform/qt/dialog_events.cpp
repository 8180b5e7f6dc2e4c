#include "platform/qt/dialog_events.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <cstdint>

#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

void Send(WindowObject& dialog, uint32_t message, uintptr_t wParam) {
  dialog.procedure(&dialog, message, wParam, 0);
}

// Qt hands a window's own events only to an event filter, an object with a virtual method: the
// one such override of this layer. Key events that a control leaves alone reach the dialog too.
class DialogEventFilter final : public QObject {
 public:
  explicit DialogEventFilter(WindowObject& dialog) : QObject(dialog.widget), dialog_(dialog) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != dialog_.widget) return false;
    if (event->type() == QEvent::Close) {
      event->ignore();
      Send(dialog_, kMessageClose, 0);
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        Send(dialog_, kMessageCommand, static_cast<uintptr_t>(kCommandCancel));
        return true;
      }
    }
    return false;
  }

 private:
  WindowObject& dialog_;
};

}  // namespace

void ConnectDialogEvents(WindowObject& dialog) {
  dialog.widget->installEventFilter(new DialogEventFilter(dialog));
  for (const std::unique_ptr<WindowObject>& control : dialog.controls) {
    auto* button = qobject_cast<QAbstractButton*>(control->widget);
    if (button == nullptr) continue;
    // The id travels in the low 16 bits, as the dialog manager sends it; a control without an
    // id sends 65535.
    const auto id = static_cast<uintptr_t>(static_cast<uint16_t>(control->controlId));
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [&dialog, id] { Send(dialog, kMessageCommand, id); });
  }
}
