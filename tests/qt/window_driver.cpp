#include "tests/qt/window_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/window.h"
#include "res/resource_ids.h"
#include "tests/support/temp_dir.h"
#include "ui/app_record.h"
#include "ui/main_dialog.h"

namespace {

// The offscreen plugin says so whenever a window is shown; it is the plugin's limit, not ours.
constexpr const char* kAllowedMessages[] = {"This plugin does not support propagateSizeHints()"};

void FailOnQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  for (const char* allowed : kAllowedMessages) {
    if (text.startsWith(QLatin1String(allowed))) return;
  }
  ADD_FAILURE() << "Qt said: " << text.toStdString();
}

struct ShownBoxes {
  std::mutex mutex;
  std::vector<std::string> texts;
};

ShownBoxes& shownBoxes() {
  static ShownBoxes* boxes = new ShownBoxes;
  return *boxes;
}

// Notes the text of every message box as it is shown.
class MessageBoxRecorder final : public QObject {
 public:
  using QObject::QObject;
  // The receiver first: the events that workers post for a dialog pass here before it has read
  // them, and only that read shows the thread sanitizer that the worker's writes came before.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      std::lock_guard<std::mutex> guard(shownBoxes().mutex);
      shownBoxes().texts.push_back(box->text().toStdString());
    }
    return false;
  }
};

struct Watch {
  std::function<bool(QWidget*)> matches;
  std::function<void(QWidget*)> act;
  std::string what;
  int timeoutMs;
  QElapsedTimer clock;
};

// Looks at the modal widget on top every few milliseconds, from whatever loop runs.
void Poll(std::shared_ptr<Watch> watch) {
  QTimer::singleShot(5, qApp, [watch] {
    QWidget* top = QApplication::activeModalWidget();
    if (top != nullptr && top->isVisible() && watch->matches(top)) {
      watch->act(top);
      return;
    }
    if (watch->clock.hasExpired(watch->timeoutMs)) {
      ADD_FAILURE() << watch->what << " was not shown";
      return;
    }
    Poll(watch);
  });
}

void WhenOnTop(std::string what, std::function<bool(QWidget*)> matches,
               std::function<void(QWidget*)> act, int timeoutMs = 30000) {
  auto watch = std::make_shared<Watch>(
      Watch{std::move(matches), std::move(act), std::move(what), timeoutMs, {}});
  watch->clock.start();
  Poll(watch);
}

bool HasCaption(const QWidget* widget, const char* caption) {
  return widget->windowTitle() == QString::fromUtf8(caption);
}

bool IsLayerDialog(const QWidget* widget) {
  return widget->metaObject() == &QDialog::staticMetaObject;
}

}  // namespace

// The leak checker of the sanitizer build asks for this. Fontconfig, which Qt loads its fonts
// with, keeps a few blocks for the life of the process and frees them never.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The thread-sanitizer build asks for this. Qt is not built with it, so it cannot see how Qt's
// own threads (those that scale images, for one) hand memory to each other: what Qt's code
// allocates, copies and frees is left to Qt.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n";
}

void StartQtForTests() {
  if (QApplication::instance() != nullptr) return;
  static TempDir home;  // removed when the tests end
  // The offscreen platform, with the options a test may give it (a screen of another size).
  const char* platform = getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || std::strncmp(platform, "offscreen", 9) != 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);  // mkdtemp made it 0700, as Qt wants
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);  // where Qt's file dialog keeps its history
  qInstallMessageHandler(FailOnQtMessage);
  static int argc = 1;
  static char name[] = "trimmox-window-test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives until the process ends, as the program's does
  qApp->installEventFilter(new MessageBoxRecorder(qApp));
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  return QTest::qWaitFor(done, timeoutMs);
}

std::vector<QWidget*> Controls(const QWidget* dialog) {
  const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return {children.begin(), children.end()};
}

QWidget* Control(const QWidget* dialog, int controlId) {
  for (QWidget* control : Controls(dialog)) {
    if (control->property("controlId").toInt() == controlId) return control;
  }
  ADD_FAILURE() << "no control " << controlId;
  return nullptr;
}

std::string TextOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text().toStdString();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* lines = qobject_cast<const QPlainTextEdit*>(control)) {
    return lines->toPlainText().toStdString();
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
    return button->text().toStdString();
  }
  if (auto* box = qobject_cast<const QGroupBox*>(control)) return box->title().toStdString();
  return {};
}

QDialog* ShownDialog(const char* caption) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && IsLayerDialog(widget) && HasCaption(widget, caption)) {
      return static_cast<QDialog*>(widget);
    }
  }
  return nullptr;
}

void WhenShown(const char* caption, std::function<void(QDialog*)> act, int timeoutMs) {
  WhenOnTop(
      std::string("the dialog \"") + caption + "\"",
      [caption](QWidget* top) { return IsLayerDialog(top) && HasCaption(top, caption); },
      [act = std::move(act)](QWidget* top) { act(static_cast<QDialog*>(top)); }, timeoutMs);
}

void WhenChooserShown(const char* title, std::function<void(QFileDialog*)> act) {
  WhenOnTop(
      std::string("the chooser \"") + title + "\"",
      [title](QWidget* top) { return qobject_cast<QFileDialog*>(top) && HasCaption(top, title); },
      [act = std::move(act)](QWidget* top) { act(static_cast<QFileDialog*>(top)); });
}

void AcceptChooser(QFileDialog* chooser, const std::string& path) {
  auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(QString::fromStdString(path));
  static_cast<QDialog*>(chooser)->accept();  // QFileDialog's own is protected
}

void ChooseWhenAsked(const char* title, const std::string& path) {
  WhenChooserShown(title, [path](QFileDialog* chooser) { AcceptChooser(chooser, path); });
}

void CancelWhenAsked(const char* title) {
  WhenChooserShown(title, [](QFileDialog* chooser) { chooser->reject(); });
}

void WhenMessageBoxShown(const char* caption, std::function<void(QMessageBox*)> act) {
  WhenOnTop(
      std::string("the message box \"") + caption + "\"",
      [caption](QWidget* top) { return qobject_cast<QMessageBox*>(top) && HasCaption(top, caption); },
      [act = std::move(act)](QWidget* top) { act(static_cast<QMessageBox*>(top)); });
}

void AnswerWhenShown(const char* caption, QMessageBox::StandardButton button, std::string* text) {
  WhenMessageBoxShown(caption, [button, text](QMessageBox* box) {
    if (text != nullptr) *text = box->text().toStdString();
    QAbstractButton* press = box->button(button);
    ASSERT_NE(press, nullptr);
    press->click();
  });
}

std::vector<std::string> MessageBoxesShown() {
  std::lock_guard<std::mutex> guard(shownBoxes().mutex);
  return shownBoxes().texts;
}

intptr_t RunMainWindow(const std::function<void(QDialog* window)>& user, const char* startFile) {
  appRecord = AppRecord{};
  appRecord.levelsWanted = true;  // as the program asks at its start, for the overview strip
  if (startFile != nullptr) OpenWhenShown(appRecord, ChooserResult::Chosen, startFile);
  QTimer::singleShot(0, qApp, [&user] {
    QDialog* window = ShownDialog("Trimmox");
    if (window == nullptr) {
      ADD_FAILURE() << "the main window is not shown";
      EndDialogWindow(appRecord.dialogWindow, -1);
      return;
    }
    user(window);
    if (window->isVisible()) {
      ADD_FAILURE() << "the test left the main window open";
      PressKey(window, Qt::Key_Escape);
    }
  });
  return RunDialog(IDD_MAIN, nullptr, MainDialogProc);
}

void Click(const QWidget* dialog, int controlId) {
  QWidget* control = Control(dialog, controlId);
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control, Qt::LeftButton);
}

void Type(const QWidget* dialog, int controlId, const std::string& text) {
  QWidget* edit = Control(dialog, controlId);
  ASSERT_NE(edit, nullptr);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

namespace {

// Keys and the focus go to the active window; the offscreen platform has no window manager to
// make the window active again once a box over it has closed.
void Activate(QDialog* dialog) {
  if (dialog->isActiveWindow()) return;
  dialog->activateWindow();
  if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog is not active";
}

}  // namespace

void Focus(QDialog* dialog, int controlId) {
  Activate(dialog);
  QWidget* control = Control(dialog, controlId);
  ASSERT_NE(control, nullptr);
  control->setFocus(Qt::OtherFocusReason);
}

void PressKey(QDialog* dialog, Qt::Key key) {
  Activate(dialog);
  QWidget* focus = dialog->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : dialog, key);
}

void CloseBox(QDialog* dialog) { dialog->windowHandle()->close(); }

QMimeData* FilesDrag(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data->setUrls(urls);
  return data;
}

bool DropOn(QWidget* control, QMimeData* data) {
  // What the platform hands the window: the drag entering it at a point, then the drop there.
  const std::unique_ptr<QMimeData> owned(data);
  QWindow* window = control->window()->windowHandle();
  const QPointF at = control->mapTo(control->window(), control->rect().center());
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
    return false;
  }
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}
