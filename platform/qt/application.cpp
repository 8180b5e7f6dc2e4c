#include "platform/qt/application.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// What the program returns when its dialog cannot be created: RunDialog's -1.
constexpr int kNoDialogStatus = 255;

std::thread::id windowThread;

// What Qt says while the application is made: kept back, since without a display the last of it
// is a fatal error that would abort the program with several lines about plugins.
struct HeldMessage {
  QtMsgType type;
  const char* category;  // Qt's categories are static strings
  QString text;
};

std::vector<HeldMessage>* held = nullptr;

bool IsPlatformMessage(const HeldMessage& message) {
  return message.category != nullptr && std::strncmp(message.category, "qt.qpa", 6) == 0;
}

// Why no window could be shown, in one line, from what Qt said while it tried each platform it
// chose. For the desktop's displays that names the display tried, or the variable that names
// none: Qt tries Wayland first wherever WAYLAND_DISPLAY is set, even empty, and says why that
// failed without naming the display, and X's word names DISPLAY even when it is empty. For another
// platform it is the platform's own first word, and without one the first line of Qt's fatal
// message.
QString NoWindowReason(const QString& fatal) {
  QString xFailure, waylandFailure, first;
  for (const HeldMessage& message : *held) {
    if (!IsPlatformMessage(message)) continue;
    if (first.isEmpty()) first = message.text;
    if (std::strcmp(message.category, "qt.qpa.xcb") == 0 &&
        message.text.startsWith("could not connect to display")) {
      xFailure = message.text;
    } else if (waylandFailure.isEmpty() &&
               (std::strstr(message.category, "wayland") != nullptr ||
                message.text.contains("wayland", Qt::CaseInsensitive))) {
      waylandFailure = message.text;
    }
  }
  if (xFailure.isEmpty() && waylandFailure.isEmpty()) {
    return first.isEmpty() ? fatal.section('\n', 0, 0) : first;
  }
  const QString x = qEnvironmentVariable("DISPLAY");
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (x.isEmpty() && wayland.isEmpty()) return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
  QStringList tried, unset;
  if (!waylandFailure.isEmpty()) {
    if (wayland.isEmpty()) {
      unset << "WAYLAND_DISPLAY is not set";
    } else {
      tried << "Wayland display " + wayland + " (" + waylandFailure + ")";
    }
  }
  if (!xFailure.isEmpty()) {
    if (x.isEmpty()) {
      unset << "DISPLAY is not set";
    } else {
      tried << "display " + x;
    }
  }
  if (tried.isEmpty()) return "no display: " + unset.join("; ");
  QString reason = "could not connect to " + tried.join(" nor to ");
  if (!unset.isEmpty()) reason += "; " + unset.join("; ");
  return reason;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    held->push_back({type, context.category, text});
    return;
  }
  std::fprintf(stderr, "trimmox: %s\n", NoWindowReason(text).toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(kNoDialogStatus);  // Qt would abort after this handler returns
}

}  // namespace

void EnsureApplication() {
  // Once, on the thread of the first dialog, before it can start a worker that asks.
  static bool started = false;
  if (started) return;
  started = true;
  windowThread = std::this_thread::get_id();
  if (QCoreApplication::instance() == nullptr) {
    // The program takes no command line; Qt needs a name in argv and both to outlive it.
    static int argc = 1;
    static char name[] = "trimmox";
    static char* argv[] = {name, nullptr};
    std::vector<HeldMessage> messages;
    held = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    new QApplication(argc, argv);  // lives until the process ends
    qInstallMessageHandler(previous);
    held = nullptr;
    for (const HeldMessage& message : messages) {
      previous(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category), message.text);
    }
    QGuiApplication::setDesktopFileName("trimmox");
  }
}

bool IsWindowThread() { return std::this_thread::get_id() == windowThread; }
