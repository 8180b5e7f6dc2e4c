/*
 * Paints a picture it is handed as rectangles and texts, and turns mouse, wheel and key events
 * into input messages for the dialog's procedure. Show keeps the picture and asks for a repaint,
 * which draws from what was kept. The event handlers reduce each event to a pixel column, a step
 * count or a key and pass it through Send; they leave the picture as it is, so a visible answer to
 * input needs a new ShowPicture.
 */
#include "platform/qt/picture_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

namespace {

// A wheel's step, in eighths of a degree.
constexpr int kWheelStep = 120;

QColor Mixed(const QColor& a, const QColor& b, double share) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                          static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                          static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

QColor InkColour(Ink ink, const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  switch (ink) {
    case Ink::Background: return base;
    case Ink::Level: return palette.color(QPalette::Highlight).darker(130);
    case Ink::Unknown: return Mixed(base, palette.color(QPalette::Mid), 0.6);
    case Ink::Pause: return Mixed(base, QColor(230, 170, 20), 0.45);
    case Ink::Range: return Mixed(base, palette.color(QPalette::Highlight), 0.3);
    case Ink::Cursor: return QColor(200, 30, 30);
    case Ink::Scale: return palette.color(QPalette::Text);
  }
  return base;
}

}  // namespace

PictureControl::PictureControl(WindowObject& control, QWidget* parent)
    : QWidget(parent), control_(control) {
  setFocusPolicy(Qt::StrongFocus);  // the template's tab stop decides between Tab and a click
  // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
  // widget, which its first fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureControl::Show(const Picture& picture) {
  picture_ = picture;
  update();
}

PictureArea PictureControl::Area() const {
  const QFontMetrics metrics = fontMetrics();
  return {width(), height(), metrics.horizontalAdvance(QLatin1Char('0')), metrics.height()};
}

void PictureControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  for (const PictureRect& r : picture_.rects) {
    painter.fillRect(QRect(r.x, r.y, r.width, r.height), InkColour(r.ink, palette()));
  }
  const int ascent = fontMetrics().ascent();
  for (const PictureText& text : picture_.texts) {
    painter.setPen(InkColour(text.ink, palette()));
    // drawText takes the baseline, while text.y is the top of the line: a y of 10 with an ascent
    // of 12 draws at 22.
    painter.drawText(QPoint(text.x, text.y + ascent), QString::fromUtf8(text.text));
  }
  // The edge, drawn in the highlight while the strip has the focus.
  painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
  // A one-pixel outline reaches one pixel past its rectangle's width and height; without the
  // adjustment the right and bottom edges would be clipped.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
  const int x = static_cast<int>(std::floor(event->position().x()));
  if (event->button() == Qt::LeftButton) {
    pressX_ = x;
    dragging_ = false;
    Send({PictureInputKind::LeftPress, x, 0, PictureKey::Left, false, false});
  } else if (event->button() == Qt::RightButton) {
    Send({PictureInputKind::RightPress, x, 0, PictureKey::Left, false, false});
  } else {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
}

void PictureControl::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const int x = static_cast<int>(std::floor(event->position().x()));
  // Small movements of a click are held back. At a start distance of 10, a press at 100 reports
  // nothing at 105 and drags from 110; it then still reports at 103, since only the next left
  // press clears the flag.
  dragging_ = dragging_ || std::abs(x - pressX_) >= QApplication::startDragDistance();
  if (dragging_) Send({PictureInputKind::LeftDrag, x, 0, PictureKey::Left, false, false});
}

void PictureControl::wheelEvent(QWheelEvent* event) {
  // A sideways wheel, or the wheel with Shift, scrolls; the wheel zooms.
  const bool sideways = event->angleDelta().x() != 0 || (event->modifiers() & Qt::ShiftModifier);
  // Fine-grained wheels send parts of a step, so the remainder is carried over: three turns of 50
  // add up to 150, which gives one step and leaves 30.
  wheelAngle_ += event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
  const int steps = wheelAngle_ / kWheelStep;
  wheelAngle_ -= steps * kWheelStep;
  event->accept();
  if (steps == 0) return;
  const int x = static_cast<int>(std::floor(event->position().x()));
  // Turned away from the user: in, or to the file's start.
  Send({sideways ? PictureInputKind::Scroll : PictureInputKind::Wheel, x, sideways ? -steps : steps,
        PictureKey::Left, false, false});
}

void PictureControl::keyPressEvent(QKeyEvent* event) {
  // Arrow keys may carry the keypad bit, which the check of the modifiers below would otherwise
  // refuse.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  const bool control = (modifiers & Qt::ControlModifier) != 0;
  PictureKey key;
  switch (event->key()) {
    case Qt::Key_Left: key = PictureKey::Left; break;
    case Qt::Key_Right: key = PictureKey::Right; break;
    case Qt::Key_Home: key = PictureKey::Home; break;
    case Qt::Key_End: key = PictureKey::End; break;
    case Qt::Key_B: key = PictureKey::B; break;
    case Qt::Key_N: key = PictureKey::N; break;
    case Qt::Key_Space: key = PictureKey::Space; break;
    default:
      QWidget::keyPressEvent(event);  // Esc and the rest go on to the dialog
      return;
  }
  // Shift on every key; Ctrl on Space alone (the strip's other keys leave Ctrl to the system).
  const Qt::KeyboardModifiers taken =
      key == PictureKey::Space ? Qt::ShiftModifier | Qt::ControlModifier : Qt::ShiftModifier;
  // Ctrl+Left is passed on here, whereas Ctrl+Shift+Space goes through to Send.
  if ((modifiers & ~taken) != 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  Send({PictureInputKind::Key, 0, 0, key, shift, control});
}

void PictureControl::Send(PictureInput input) {
  WindowObject& dialog = *control_.dialog;
  if (dialog.procedure == nullptr || dialog.ended) return;
  const auto id = static_cast<uintptr_t>(static_cast<uint16_t>(control_.controlId));
  // The message carries a pointer to this call's own parameter, so the procedure must copy what it
  // wants to keep after it returns.
  dialog.procedure(&dialog, kMessagePictureInput, id, reinterpret_cast<intptr_t>(&input));
}

// A null handle, or a control of another kind, gives a default PictureArea rather than an error.
PictureArea PictureAreaOf(WindowHandle control) {
  auto* picture = control == nullptr ? nullptr : dynamic_cast<PictureControl*>(control->widget);
  return picture == nullptr ? PictureArea{} : picture->Area();
}

void ShowPicture(WindowHandle control, const Picture& picture) {
  auto* shown = control == nullptr ? nullptr : dynamic_cast<PictureControl*>(control->widget);
  if (shown != nullptr) shown->Show(picture);
}
