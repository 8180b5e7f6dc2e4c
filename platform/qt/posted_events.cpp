#include "platform/qt/posted_events.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <mutex>
#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

struct Event {
  enum Kind { Message, Text, Range, Position } kind;
  WindowObject* target;
  uint32_t message;
  int32_t low, high;
  std::string text;
};

struct Queue {
  std::mutex mutex;  // guards events and wakePending
  std::deque<Event> events;
  bool wakePending = false;  // the descriptor was written and the window has not yet come
  int wakeDescriptor = -1;
};

// Never destroyed: a worker may still be returning when the process ends.
Queue& queue() {
  static Queue* instance = new Queue;
  return *instance;
}

// With the queue's mutex held.
void Wake(Queue& q) {
  q.wakePending = true;
  const uint64_t one = 1;
  // The descriptor is a counter that only the window thread resets: a write never blocks.
  [[maybe_unused]] const ssize_t written = write(q.wakeDescriptor, &one, sizeof one);
}

void Post(Event event) {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.mutex);
  q.events.push_back(std::move(event));
  if (!q.wakePending) Wake(q);
}

void Deliver(Event& event) {
  WindowObject* target = event.target;
  if (target->dialog->ended) return;  // its procedure no longer runs
  switch (event.kind) {
    case Event::Message:
      target->dialog->procedure(target->dialog, event.message, 0, 0);
      return;
    case Event::Text:
      SetControlText(target, event.text.c_str());
      return;
    case Event::Range:
      ApplyProgressRange(target, event.low, event.high);
      return;
    case Event::Position:
      target->positionQueued = false;  // before the read: a later post queues again
      SetProgressPosition(target, target->latestPosition);
      return;
  }
}

// Handles what is queued, in order. A message's procedure may run a modal loop (a message box,
// the About box): the window is woken again first, so that the loop goes on with the rest.
void HandlePosted() {
  Queue& q = queue();
  uint64_t count;
  [[maybe_unused]] const ssize_t read = ::read(q.wakeDescriptor, &count, sizeof count);
  for (;;) {
    Event event;
    {
      std::lock_guard<std::mutex> guard(q.mutex);
      if (q.events.empty()) {
        q.wakePending = false;
        return;
      }
      event = std::move(q.events.front());
      q.events.pop_front();
      if (event.kind == Event::Message) {
        if (q.events.empty()) {
          q.wakePending = false;
        } else {
          Wake(q);
        }
      }
    }
    Deliver(event);
    if (event.kind == Event::Message) return;
  }
}

}  // namespace

void StartPostedEvents() {
  Queue& q = queue();
  q.wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Lives as long as the application, on the window thread.
  auto* notifier = new QSocketNotifier(q.wakeDescriptor, QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { HandlePosted(); });
}

void PostControlText(WindowObject* control, const char* text) {
  Post({Event::Text, control, 0, 0, 0, text});
}

void DropPostedEvents(const WindowObject* dialog) {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.mutex);
  std::erase_if(q.events, [dialog](const Event& event) { return event.target->dialog == dialog; });
}

void PostWindowMessage(WindowHandle dialog, uint32_t message) {
  Post({Event::Message, dialog, message, 0, 0, {}});
}

void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high) {
  Post({Event::Range, progressBar, 0, low, high, {}});
}

void PostProgressPosition(WindowHandle progressBar, int32_t position) {
  progressBar->latestPosition = position;
  if (progressBar->positionQueued || progressBar->positionQueued.exchange(true)) return;
  Post({Event::Position, progressBar, 0, 0, 0, {}});
}
