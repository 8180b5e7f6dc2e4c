#include "platform/qt/posted_events.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

QEvent::Type PostedWorkType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

struct PostedWork : QEvent {
  enum Kind { Message, Text, Range, Position };
  PostedWork(Kind kind, WindowObject* target)
      : QEvent(PostedWorkType()), kind(kind), target(target) {}

  Kind kind;
  WindowObject* target;
  uint32_t message = 0;
  int32_t low = 0, high = 0;  // a range
  int32_t position = 0;
  std::string text;

  // Set last by the poster, read first on the window thread. Qt's queue already orders the two,
  // under a lock that the thread sanitizer cannot see in a Qt not built with it: the flag shows
  // it the same order, so that it finds the real races of the layer.
  std::atomic<bool> handedOver{false};
  ~PostedWork() override { static_cast<void>(handedOver.load(std::memory_order_acquire)); }
};

// A message's procedure may run a modal loop (a message box, the About box); Qt's delivery of
// posted events is re-entrant, so that loop goes on with the rest, in order.
void Deliver(const PostedWork& work) {
  static_cast<void>(work.handedOver.load(std::memory_order_acquire));
  WindowObject* target = work.target;
  if (target->dialog->ended) return;  // its procedure no longer runs
  switch (work.kind) {
    case PostedWork::Message:
      target->dialog->procedure(target->dialog, work.message, 0, 0);
      return;
    case PostedWork::Text:
      SetControlText(target, work.text.c_str());
      return;
    case PostedWork::Range:
      ApplyProgressRange(target, work.low, work.high);
      return;
    case PostedWork::Position:
      SetProgressPosition(target, work.position);
      return;
  }
}

// A child of the dialog's widget: QObject's destructor removes the events still posted to it, so
// nothing posted reaches a dialog that is gone.
class Receiver : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Only Post() posts to a receiver, and Qt sends it no event of a type from QEvent::User on.
  void customEvent(QEvent* event) override { Deliver(static_cast<const PostedWork&>(*event)); }
};

void Post(PostedWork* work) {
  QObject* receiver = work->target->dialog->postedReceiver;
  work->handedOver.store(true, std::memory_order_release);  // from here on only Qt touches it
  QCoreApplication::postEvent(receiver, work);
}

}  // namespace

void ReceivePostedEvents(WindowObject& dialog) {
  dialog.postedReceiver = new Receiver(dialog.widget);
}

void PostControlText(WindowObject* control, const char* text) {
  auto* work = new PostedWork(PostedWork::Text, control);
  work->text = text;
  Post(work);
}

void PostWindowMessage(WindowHandle dialog, uint32_t message) {
  auto* work = new PostedWork(PostedWork::Message, dialog);
  work->message = message;
  Post(work);
}

void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high) {
  auto* work = new PostedWork(PostedWork::Range, progressBar);
  work->low = low;
  work->high = high;
  Post(work);
}

void PostProgressPosition(WindowHandle progressBar, int32_t position) {
  auto* work = new PostedWork(PostedWork::Position, progressBar);
  work->position = position;
  Post(work);
}
