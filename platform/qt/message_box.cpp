// The message box: the text, the caption and an OK button, without an icon.

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

// The dialog manager makes a message box wide enough for its caption; Qt sizes it to its text, so
// that the title bar of a box that says "Done" shows "I...s". The box is made as wide as the
// caption in the title bar's font, with room for the icon and the buttons the title bar holds.
void MakeRoomForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int width = title.horizontalAdvance(box.windowTitle()) + 4 * titleBar;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption),
                  QString::fromLocal8Bit(text), QMessageBox::Ok, OwnerWidget(owner));
  box.setTextFormat(Qt::PlainText);  // a path or a result text, never markup
  MakeRoomForCaption(box);
  box.exec();
}
