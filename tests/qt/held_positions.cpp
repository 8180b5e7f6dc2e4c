// The desktop window's progress posts, told to HeldJob. The window tests' link wraps Qt's
// postEvent (its mangled name, -Wl,--wrap in CMakeLists.txt), through which the layer posts each
// position, so that a job can be held without a hook in the program. The layer's own function
// cannot be wrapped: with link-time optimisation the linker leaves the calls to a symbol defined
// in the program unwrapped, while a call into a shared library is always wrapped.

#include <QEvent>
#include <QObject>

#include "platform/qt/posted_events.h"
#include "tests/support/held_job.h"

// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker gives the wrapped symbol.
extern "C" void __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject*, QEvent*, int);

extern "C" void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver,
                                                                          QEvent* event,
                                                                          int priority) {
  // Asked first: once posted, the event is the window thread's, which may have handled it.
  const bool position = IsPostedProgressPosition(*event);
  __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(receiver, event, priority);
  if (position) PositionPosted();
}
// NOLINTEND(bugprone-reserved-identifier)
