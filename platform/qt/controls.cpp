// The controls of a dialog, as the dialog procedure reaches them by id.

#include "platform/qt/controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <cstring>

#include "platform/qt/application.h"
#include "platform/qt/icons.h"
#include "platform/qt/posted_events.h"
#include "platform/qt/window_object.h"
#include "platform/window.h"

// A control serves as owner too: its dialog's widget becomes the parent. Without an owner the
// result is null, which Qt takes as no parent.
QWidget* OwnerWidget(WindowHandle owner) { return owner == nullptr ? nullptr : owner->dialog->widget; }

void ApplyProgressRange(WindowObject* progressBar, int32_t low, int32_t high) {
  if (auto* bar = qobject_cast<QProgressBar*>(progressBar->widget)) bar->setRange(low, high);
}

// Starts from the template's rectangle each time, not from the current geometry, so a shorter text
// later shrinks the label back and repeated calls don't add up. With left 50, width 100 and a text
// 130 wide, extra is 30: a centred label gets left 35 and width 130, a left-aligned one keeps left
// 50.
void FitStaticToText(WindowObject* control) {
  auto* label = qobject_cast<QLabel*>(control->widget);
  if (label == nullptr) return;
  QRect rect = control->templateRect;
  const int extra = label->sizeHint().width() - rect.width();
  if (extra > 0) {
    // A centred text grows to both sides, a left-aligned one to the right.
    if (label->alignment() & Qt::AlignHCenter) rect.moveLeft(rect.left() - extra / 2);
    rect.setWidth(rect.width() + extra);
  }
  label->setGeometry(rect);
}

void InitWindowControls() {}

void SetDialogIcon(WindowHandle dialog, int iconId) { dialog->widget->setWindowIcon(IconOf(iconId)); }

// The first control with the id wins, and null means there is none. The dialog's list keeps
// ownership, so the caller must not delete the result.
WindowHandle GetDialogItem(WindowHandle dialog, int controlId) {
  for (const std::unique_ptr<WindowObject>& control : dialog->dialog->controls) {
    if (control->controlId == controlId) return control.get();
  }
  return nullptr;
}

void EnableControl(WindowHandle control, bool enabled) { control->widget->setEnabled(enabled); }

void SetControlText(WindowHandle control, const char* text) {
  if (!IsWindowThread()) {
    PostControlText(control, text);
    return;
  }
  const QString shown = QString::fromLocal8Bit(text);
  QWidget* widget = control->widget;
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(shown);
    FitStaticToText(control);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(shown);
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
    // The dialog manager's edit box breaks its lines at "\r\n".
    lines->setPlainText(QString(shown).remove(QLatin1Char('\r')));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(shown);
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(shown);
  } else {
    widget->setWindowTitle(shown);  // the dialog's caption
  }
}

// The buffer must hold at least one byte, since bufferSize - 1 would wrap at 0. Longer text is
// cut: 10 bytes into a buffer of 8 copy 7, add the terminator and return 7. A control that is no
// line edit reads as empty.
uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize) {
  auto* lineEdit = qobject_cast<QLineEdit*>(edit->widget);
  const QByteArray text = lineEdit == nullptr ? QByteArray() : lineEdit->text().toLocal8Bit();
  const uint32_t length = std::min(static_cast<uint32_t>(text.size()), bufferSize - 1);
  std::memcpy(buffer, text.constData(), length);
  buffer[length] = '\0';
  return length;
}

// Each state other than kChecked unchecks the button.
void SetCheckState(WindowHandle button, int state) {
  auto* box = qobject_cast<QAbstractButton*>(button->widget);
  if (box == nullptr) return;
  QButtonGroup* group = box->group();
  if (state == kChecked || group == nullptr) {
    box->setChecked(state == kChecked);  // checking one of a group unchecks the others
    return;
  }
  // An exclusive group refuses to uncheck its checked button; the dialog manager does not.
  group->setExclusive(false);
  box->setChecked(false);
  // Exclusive again, so that checking a button later clears the others; until then the group may
  // have none checked.
  group->setExclusive(true);
}

// A control that is no button reads as unchecked.
int ReadCheckState(WindowHandle button) {
  auto* box = qobject_cast<QAbstractButton*>(button->widget);
  return box != nullptr && box->isChecked() ? kChecked : kUnchecked;
}

int32_t ProgressRangeLow(WindowHandle progressBar) {
  auto* bar = qobject_cast<QProgressBar*>(progressBar->widget);
  return bar == nullptr ? 0 : bar->minimum();
}

// The range must be set before the position, which is clamped to the range of the moment: in 0 to
// 100, a position of 120 shows as 100.
void SetProgressPosition(WindowHandle progressBar, int32_t position) {
  auto* bar = qobject_cast<QProgressBar*>(progressBar->widget);
  if (bar == nullptr) return;
  // QProgressBar ignores a value outside its range; the progress bar control moves to its end.
  bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}
