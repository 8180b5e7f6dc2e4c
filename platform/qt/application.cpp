#include "platform/qt/application.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/qt/posted_events.h"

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

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    held->push_back({type, context.category, text});
    return;
  }
  // The platform plugin says first why it cannot start ("could not connect to display :1");
  // without such a word, the first line of the fatal message stands for it.
  QString reason = text.section('\n', 0, 0);
  for (const HeldMessage& message : *held) {
    if (message.category != nullptr && std::strncmp(message.category, "qt.qpa", 6) == 0) {
      reason = message.text;
      break;
    }
  }
  std::fprintf(stderr, "trimmox: %s\n", reason.toLocal8Bit().constData());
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
  StartPostedEvents();
}

bool IsWindowThread() { return std::this_thread::get_id() == windowThread; }
