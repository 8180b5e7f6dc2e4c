// The message box: the text, the caption and an OK button, without an icon.

#include <QMessageBox>

#include "platform/qt/window_object.h"
#include "platform/window.h"

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                  QString::fromLocal8Bit(text), QMessageBox::Ok, OwnerWidget(owner));
  box.setTextFormat(Qt::PlainText);  // a path or a result text, never markup
  box.exec();
}
