#pragma once
// A control that paints the picture the dialog procedure gives it (ShowPicture) and hands the
// mouse and the keys on it to the procedure as kMessagePictureInput: the main window's overview
// strip.

#include <QWidget>

#include "platform/picture.h"
#include "platform/qt/window_object.h"
#include "platform/window.h"

// Qt paints a widget and gives it its mouse and keys only through its virtual event handlers:
// the one widget class of this layer that overrides them.
class PictureControl final : public QWidget {
 public:
  PictureControl(WindowObject& control, QWidget* parent);

  void Show(const Picture& picture);
  PictureArea Area() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Send(PictureInput input);

  WindowObject& control_;
  Picture picture_;
  int wheelAngle_ = 0;  // what a fine wheel turned short of a step
  // Where the left button went down, and whether the pointer has gone far enough from there to
  // be a drag: a click that the hand moves by a pixel sets Begin alone.
  int pressX_ = 0;
  bool dragging_ = false;
};
