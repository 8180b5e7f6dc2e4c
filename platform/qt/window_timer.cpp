// The dialog's timers: a QTimer each, a child of the dialog's widget, so that it goes with it.

#include <QTimer>
#include <QWidget>

#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

constexpr const char* kTimerId = "windowTimerId";

// Compares ids held as a property on the dialog widget's direct children, so stopped timers are
// found too; null when the id was never started.
QTimer* FindTimer(WindowHandle dialog, uint32_t timerId) {
  for (QTimer* timer : dialog->widget->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
    if (timer->property(kTimerId).toUInt() == timerId) return timer;
  }
  return nullptr;
}

}  // namespace

void StartWindowTimer(WindowHandle dialog, uint32_t timerId, uint32_t intervalMs) {
  QTimer* timer = FindTimer(dialog, timerId);
  // One QTimer per id: a second connection would call the procedure twice per tick.
  if (timer == nullptr) {
    timer = new QTimer(dialog->widget);
    timer->setProperty(kTimerId, timerId);
    QObject::connect(timer, &QTimer::timeout, timer, [dialog, timerId] {
      // A nested modal loop can still fire timers after the dialog has ended.
      if (dialog->procedure != nullptr && !dialog->ended) {
        dialog->procedure(dialog, kMessageTimer, timerId, 0);
      }
    });
  }
  // On a running timer this restarts the wait with the new interval.
  timer->start(static_cast<int>(intervalMs));
}

// The stopped timer stays a child for the next start; an unknown id does nothing.
void StopWindowTimer(WindowHandle dialog, uint32_t timerId) {
  if (QTimer* timer = FindTimer(dialog, timerId)) timer->stop();
}
