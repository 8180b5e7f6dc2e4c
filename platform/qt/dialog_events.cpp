#include "platform/qt/dialog_events.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/qt/dropped_files.h"
#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

void Send(WindowObject& dialog, uint32_t message, uintptr_t wParam) {
  dialog.procedure(&dialog, message, wParam, 0);
}

// Qt hands a window's own events only to an event filter, an object with a virtual method: the
// one such override of this layer. Key events that a control leaves alone reach the dialog too,
// and so do drops on a control, since none takes them itself.
class DialogEventFilter final : public QObject {
 public:
  explicit DialogEventFilter(WindowObject& dialog) : QObject(dialog.widget), dialog_(dialog) {}

  // A push button has the default-button role while it has the focus, as the dialog manager
  // gives it, so that Enter presses it; the template's default button has it at other times.
  void WatchPushButton(QPushButton* button) {
    if (button->isDefault()) templateDefaults_.push_back(button);
    button->installEventFilter(this);
  }

  // The arrow keys move among the radio buttons of a group in template order, the last followed
  // by the first, and check the one they come to, as the dialog manager does; Qt would move by
  // where the buttons stand on the screen, and not sideways between buttons above each other.
  void WatchRadioButton(QRadioButton* radio) { radio->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (auto* radio = qobject_cast<QRadioButton*>(watched)) {
      return event->type() == QEvent::KeyPress && MoveInGroup(radio, static_cast<QKeyEvent*>(event));
    }
    // A control that is being destroyed is a QWidget no longer, and casts to neither.
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
      if (event->type() == QEvent::FocusIn) button->setDefault(true);
      if (event->type() == QEvent::FocusOut) {
        button->setDefault(std::ranges::find(templateDefaults_, button) != templateDefaults_.end());
      }
      return false;
    }
    if (watched != dialog_.widget) return false;
    switch (event->type()) {
      case QEvent::Close:
        event->ignore();
        Send(dialog_, kMessageClose, 0);
        return true;
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
          Send(dialog_, kMessageCommand, static_cast<uintptr_t>(kCommandCancel));
          return true;
        }
        return false;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (dialog_.widget->acceptDrops() && !LocalFilesOf(drag->mimeData()).paths.isEmpty()) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop:
        Drop(static_cast<QDropEvent*>(event));
        return true;
      default:
        return false;
    }
  }

 private:
  static bool MoveInGroup(QRadioButton* radio, const QKeyEvent* key) {
    const int step = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right ? 1
                     : key->key() == Qt::Key_Up || key->key() == Qt::Key_Left  ? -1
                                                                                : 0;
    if (step == 0 || key->modifiers() != Qt::NoModifier || radio->group() == nullptr) return false;
    const QList<QAbstractButton*> group = radio->group()->buttons();  // in template order
    const qsizetype count = group.size();
    for (qsizetype i = 1; i < count; ++i) {
      QAbstractButton* next = group[(group.indexOf(radio) + step * i + count) % count];
      if (!next->isEnabled() || next->isHidden()) continue;
      next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      if (!next->isChecked()) next->click();
      break;
    }
    return true;
  }

  // The procedure gets the files once the drop is over: it may run a modal box, which must not
  // keep the program the files came from waiting for the drop's end.
  void Drop(QDropEvent* drop) {
    auto files = std::make_shared<DroppedFiles>(LocalFilesOf(drop->mimeData()));
    if (!dialog_.widget->acceptDrops() || files->paths.isEmpty()) {
      drop->ignore();
      return;
    }
    drop->acceptProposedAction();
    WindowObject& dialog = dialog_;
    QTimer::singleShot(0, dialog.widget, [&dialog, files] {
      if (!dialog.ended) Send(dialog, kMessageDropFiles, reinterpret_cast<uintptr_t>(files.get()));
    });
  }

  WindowObject& dialog_;
  std::vector<QPushButton*> templateDefaults_;
};

}  // namespace

void ConnectDialogEvents(WindowObject& dialog) {
  auto* filter = new DialogEventFilter(dialog);
  dialog.widget->installEventFilter(filter);
  for (const std::unique_ptr<WindowObject>& control : dialog.controls) {
    const auto id = static_cast<uintptr_t>(static_cast<uint16_t>(control->controlId));
    // An edit box tells each change of its text, as the dialog manager's does.
    if (auto* edit = qobject_cast<QLineEdit*>(control->widget)) {
      QObject::connect(edit, &QLineEdit::textChanged, edit, [&dialog, id] {
        Send(dialog, kMessageCommand, id | (uintptr_t{kEditChanged} << 16));
      });
    }
    auto* button = qobject_cast<QAbstractButton*>(control->widget);
    if (button == nullptr) continue;
    if (auto* pushButton = qobject_cast<QPushButton*>(button)) filter->WatchPushButton(pushButton);
    if (auto* radio = qobject_cast<QRadioButton*>(button)) filter->WatchRadioButton(radio);
    // The id travels in the low 16 bits, as the dialog manager sends it; a control without an
    // id sends 65535.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [&dialog, id] { Send(dialog, kMessageCommand, id); });
  }
}
