#include "platform/qt/dialog_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/icons.h"
#include "platform/qt/picture_control.h"
#include "res/dialog_style.h"
#include "res/dialog_templates.h"
#include "res/dialog_units.h"

namespace {

using style::HasStyle;

// An icon static shows the icon at the size the dialog manager gives it, whatever the template
// says.
constexpr QSize kIconSize(32, 32);

QString Text(const char* text) { return QString::fromLocal8Bit(text); }

QWidget* MakeStatic(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(parent);
  const uint32_t type = style::StaticType(control.style);
  if (type == style::kStaticIcon) {
    label->setPixmap(IconOf(control.icon).pixmap(kIconSize, parent->devicePixelRatioF()));
    return label;
  }
  label->setTextFormat(Qt::PlainText);  // a path or a number, never markup
  label->setAlignment((type == style::kStaticCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                      Qt::AlignTop);
  label->setText(Text(control.text));
  return label;
}

QWidget* MakeButton(const ControlTemplate& control, QWidget* parent) {
  const uint32_t type = style::ButtonType(control.style);
  if (type == style::kGroupBox) {
    auto* box = new QGroupBox(Text(control.text), parent);
    // A frame drawn around controls that are its siblings, not its children: the clicks go
    // through it to them.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame's top line runs through the middle of the title, as the template's layout
    // expects: the first controls inside sit one line below the box's top.
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 0.5em; padding: 0 2px; }"));
    return box;
  }
  if (type == style::kAutoRadioButton) return new QRadioButton(Text(control.text), parent);
  if (type == style::kAutoCheckBox) return new QCheckBox(Text(control.text), parent);
  auto* button = new QPushButton(Text(control.text), parent);
  // Qt's own auto-default would keep the button that last had the focus as the dialog's default,
  // which Enter in an edit box then presses; the dialog's events give the role instead, as the
  // dialog manager does: to the button that has the focus (dialog_events.cpp).
  button->setAutoDefault(false);
  button->setDefault(type == style::kDefPushButton);
  return button;
}

QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent) {
  if (HasStyle(control.style, style::kEditMultiline)) {
    auto* lines = new QPlainTextEdit(Text(control.text), parent);
    lines->setReadOnly(HasStyle(control.style, style::kEditReadOnly));
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setTabChangesFocus(true);  // Tab leaves it, as it leaves the dialog manager's edit box
    if (!HasStyle(control.style, style::kBorder)) lines->setFrameShape(QFrame::NoFrame);
    return lines;
  }
  auto* edit = new QLineEdit(Text(control.text), parent);
  edit->setReadOnly(HasStyle(control.style, style::kEditReadOnly));
  edit->setFrame(HasStyle(control.style, style::kBorder));
  return edit;
}

QWidget* MakeProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);  // the progress bar control's range until one is set
  bar->setValue(0);
  bar->setTextVisible(false);  // the dialog shows the percentage in a static of its own
  return bar;
}

QWidget* MakeWidget(const ControlTemplate& control, WindowObject& object, QWidget* parent) {
  switch (control.controlClass) {
    case ControlClass::Static: return MakeStatic(control, parent);
    case ControlClass::Button: return MakeButton(control, parent);
    case ControlClass::Edit: return MakeEdit(control, parent);
    case ControlClass::Progress: return MakeProgress(parent);
    case ControlClass::Picture: return new PictureControl(object, parent);
  }
  return nullptr;
}

// Window bits that every control's widget takes the same way.
void ApplyWindowStyle(const ControlTemplate& control, QWidget* widget) {
  widget->setProperty("controlId", control.id);  // the id the dialog procedure knows it by
  if (!HasStyle(control.style, style::kVisible)) widget->setHidden(true);
  widget->setEnabled(!HasStyle(control.style, style::kDisabled));
  // The dialog manager's controls take no drops: what is dropped on one goes to its dialog.
  widget->setAcceptDrops(false);
  // Tab stops only at tab stops; a click still gives the focus to a control that can take it.
  if (widget->focusPolicy() != Qt::NoFocus) {
    widget->setFocusPolicy(HasStyle(control.style, style::kTabStop) ? Qt::StrongFocus
                                                                    : Qt::ClickFocus);
  }
}

// The auto radio buttons of one group are exclusive. The one that is checked is a tab stop, as
// the dialog manager's button control makes it, so that Tab reaches the group and the arrow keys
// move within it (dialog_events.cpp).
void GroupRadioButtons(const DialogTemplate& dialogTemplate, WindowObject& dialog) {
  std::map<size_t, QButtonGroup*> groups;  // by the index that starts the group
  for (size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
    auto* radio = qobject_cast<QRadioButton*>(dialog.controls[i]->widget);
    if (radio == nullptr) continue;
    QButtonGroup*& group = groups[GroupStart(dialogTemplate.controls, i)];
    if (group == nullptr) group = new QButtonGroup(dialog.widget);
    group->addButton(radio);
    QObject::connect(radio, &QAbstractButton::toggled, radio, [radio](bool checked) {
      radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
  }
}

PixelRect ToPixels(const ControlTemplate& control, DialogBaseUnits units) {
  return DialogUnitsToPixels(control.x, control.y, control.width, control.height, units);
}

// The base units of the dialog's font, the system's, which stands in for the template's, with the
// horizontal one fitted to the labels' texts (FittedUnitX).
DialogBaseUnits BaseUnits(const DialogTemplate& dialogTemplate, const WindowObject& dialog) {
  const QFontMetrics metrics(dialog.widget->font());
  const QString letters = QString::fromLatin1(kBaseUnitLetters.data(),
                                              static_cast<qsizetype>(kBaseUnitLetters.size()));
  DialogBaseUnits units = BaseUnitsOfFont(metrics.horizontalAdvance(letters), metrics.height());
  std::vector<LabelWidth> labels;
  for (size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
    const ControlTemplate& control = dialogTemplate.controls[i];
    auto* label = qobject_cast<QLabel*>(dialog.controls[i]->widget);
    if (label == nullptr || label->text().isEmpty() || control.width <= 0) continue;
    labels.push_back({control.width, label->sizeHint().width()});
  }
  units.x = FittedUnitX(units.x, labels);
  return units;
}

// A dialog that another opens (the About box) is laid out in the units of that one, whose labels
// may have widened them, unless its own need more: both then show one size of text and control.
void LayOut(const DialogTemplate& dialogTemplate, WindowObject& dialog, DialogBaseUnits least) {
  DialogBaseUnits units = BaseUnits(dialogTemplate, dialog);
  units = {std::max(units.x, least.x), std::max(units.y, least.y)};
  dialog.units = units;
  for (size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
    const ControlTemplate& control = dialogTemplate.controls[i];
    WindowObject& object = *dialog.controls[i];
    const PixelRect pixels = ToPixels(control, units);
    QRect rect(pixels.x, pixels.y, pixels.width, pixels.height);
    if (control.controlClass == ControlClass::Static &&
        style::StaticType(control.style) == style::kStaticIcon) {
      rect.setSize(kIconSize);
    }
    object.templateRect = rect;
    object.widget->setGeometry(rect);
    FitStaticToText(&object);
  }
  const PixelRect size = DialogUnitsToPixels(0, 0, dialogTemplate.width, dialogTemplate.height, units);
  dialog.widget->setFixedSize(size.width, size.height);
}

// Tab walks the tab stops in template order: every control that can take the focus stands in
// that order, since a radio button becomes a tab stop once it is checked.
void OrderTabStops(const WindowObject& dialog) {
  QWidget* previous = nullptr;
  for (const std::unique_ptr<WindowObject>& control : dialog.controls) {
    QWidget* widget = control->widget;
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

Qt::WindowFlags WindowFlags(uint32_t dialogStyle) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (HasStyle(dialogStyle, style::kCaption)) flags |= Qt::WindowTitleHint;
  if (HasStyle(dialogStyle, style::kSystemMenu)) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  // A dialog of a fixed size has nothing to maximize; a minimize box it may have.
  if (HasStyle(dialogStyle, style::kMinimizeBox)) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// In the middle of the working area of the owner's screen, or of the primary one.
void Centre(QWidget* dialog, QWidget* owner) {
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  dialog->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialog->size(),
                                   screen->availableGeometry())
                   .topLeft());
}

}  // namespace

std::unique_ptr<WindowObject> BuildDialog(const DialogTemplate& dialogTemplate,
                                          WindowHandle ownerHandle) {
  QWidget* owner = OwnerWidget(ownerHandle);
  auto dialog = std::make_unique<WindowObject>();
  dialog->dialog = dialog.get();
  dialog->controlId = dialogTemplate.id;
  dialog->widget = new QDialog(owner, WindowFlags(dialogTemplate.style));
  dialog->widget->setWindowTitle(Text(dialogTemplate.caption));
  for (const ControlTemplate& control : dialogTemplate.controls) {
    auto object = std::make_unique<WindowObject>();
    object->dialog = dialog.get();
    object->controlId = control.id;
    object->widget = MakeWidget(control, *object, dialog->widget);
    ApplyWindowStyle(control, object->widget);
    dialog->controls.push_back(std::move(object));
  }
  GroupRadioButtons(dialogTemplate, *dialog);
  LayOut(dialogTemplate, *dialog,
         ownerHandle != nullptr ? ownerHandle->dialog->units : DialogBaseUnits{0, 0});
  OrderTabStops(*dialog);
  if (HasStyle(dialogTemplate.style, style::kDialogCenter)) Centre(dialog->widget, owner);
  return dialog;
}
