#pragma once
// Drives the desktop window as a user does: Qt on the offscreen platform, the real widgets found
// by their control ids, clicks and keys through QTest, and modal dialogs (choosers, message
// boxes, the About box) answered from within their own loops once they are on top.

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Once per process, before any widget: the offscreen platform, a runtime and a settings folder of
// the tests' own, and every message of Qt a test failure, but for the offscreen plugin's remark
// that it cannot propagate size hints.
void StartQtForTests();

// Handles events until done() holds; false when it still does not after the timeout.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// The control of the dialog with this id (the property the window layer gives every control).
QWidget* Control(const QWidget* dialog, int controlId);
template <typename T>
T* ControlAs(const QWidget* dialog, int controlId) {
  return qobject_cast<T*>(Control(dialog, controlId));
}
// The controls in the order the dialog made them.
std::vector<QWidget*> Controls(const QWidget* dialog);
std::string TextOf(const QWidget* control);

// A visible top-level dialog of the window layer (not a chooser or a message box) with this
// caption, or null.
QDialog* ShownDialog(const char* caption);

// Once the modal dialog on top is one of the window layer's with the caption, hands it to act,
// from within the loop that runs it; a test failure when none comes within the timeout. Set up
// before the click that opens it.
void WhenShown(const char* caption, std::function<void(QDialog*)> act, int timeoutMs = 30000);
// The same for a chooser.
void WhenChooserShown(const char* title, std::function<void(QFileDialog*)> act);
// Types path into the chooser's file name box and accepts it, as the Open or Save button does.
void AcceptChooser(QFileDialog* chooser, const std::string& path);
void ChooseWhenAsked(const char* title, const std::string& path);
void CancelWhenAsked(const char* title);
// The same for a message box.
void WhenMessageBoxShown(const char* caption, std::function<void(QMessageBox*)> act);
// Presses the button of the message box; its text goes to *text when given.
void AnswerWhenShown(const char* caption, QMessageBox::StandardButton button,
                     std::string* text = nullptr);
inline void PressOkWhenShown(const char* caption, std::string* text = nullptr) {
  AnswerWhenShown(caption, QMessageBox::Ok, text);
}

// The text of every message box shown since the process started, in order.
std::vector<std::string> MessageBoxesShown();

// Runs the main window as the program does, from a fresh program record, started with the file
// startFile when one is given; user plays the user's part from within its loop. When user leaves
// the window open, that is a test failure, and Esc closes it. Returns what RunDialog returned.
intptr_t RunMainWindow(const std::function<void(QDialog* window)>& user,
                       const char* startFile = nullptr);

void Click(const QWidget* dialog, int controlId);
// Selects what an edit box holds and types text over it.
void Type(const QWidget* dialog, int controlId, const std::string& text);
// The focus given to the control, as the user gives it with the mouse, in the active dialog.
void Focus(QDialog* dialog, int controlId);
// A key pressed where the dialog has its focus, the dialog made the active window first.
void PressKey(QDialog* dialog, Qt::Key key);
// The window manager's close: the close box, Alt+F4.
void CloseBox(QDialog* dialog);
// Drags what data holds from another program onto the control, and drops it there unless the
// window refuses the drag; returns whether the window accepted it.
bool DropOn(QWidget* control, QMimeData* data);
// The data of a drag of local files, as a file manager makes it.
QMimeData* FilesDrag(const std::vector<std::string>& paths);
