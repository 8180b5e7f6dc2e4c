// The open and save choosers on QFileDialog.

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QScreen>
#include <QStyle>
#include <QStringList>
#include <cstring>

#include "platform/qt/window_object.h"
#include "platform/window.h"

namespace {

// "Mp3 File (*.mp3)"; the pattern "*.*", which matches every name on Windows, is "*" here.
QStringList NameFilters(const FileChooser& chooser) {
  QStringList filters;
  for (uint32_t i = 0; i < chooser.filterCount; ++i) {
    const FileFilter& filter = chooser.filters[i];
    const QString pattern = std::strcmp(filter.pattern, "*.*") == 0
                                ? QStringLiteral("*")
                                : QString::fromLocal8Bit(filter.pattern);
    filters << QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(filter.description), pattern);
  }
  return filters;
}

// The room that the owner's screen leaves a chooser, its frame included: the window system adds
// the frame once the chooser is shown, so a title bar and a border are reckoned in the meantime.
QSize RoomOnScreen(WindowHandle owner) {
  QWidget* ownerWidget = OwnerWidget(owner);
  QScreen* screen = ownerWidget != nullptr ? ownerWidget->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QStyle* style = QApplication::style();
  const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight);
  const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  return screen->availableGeometry().size() - QSize(2 * border, titleBar + 2 * border);
}

// Where the desktop offers no chooser of its own, Qt's own one stands in, in a size that a small
// screen at a large scale cannot hold (1248 x 824 pixels on one of 1280 x 800 at 200 %). The
// desktop's own chooser cannot be sized from here: on a screen too small for Qt's chooser, Qt's is
// used in its place. Qt's is then made no larger than the screen leaves room for.
void FitScreen(QFileDialog& dialog, WindowHandle owner) {
  const QSize room = RoomOnScreen(owner);
  QFileDialog measure;
  measure.setOption(QFileDialog::DontUseNativeDialog, true);
  const QSize wanted = measure.sizeHint().expandedTo(measure.size());
  if (wanted.boundedTo(room) != wanted) dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setMinimumSize(dialog.minimumSize().boundedTo(room));
  dialog.resize(dialog.sizeHint().expandedTo(dialog.size()).boundedTo(room));
}

// Qt's own chooser gives its detail columns widths of its own, which cut the names, sizes, kinds
// and dates at 100 %: each column takes the width of its header and of its texts in the folder
// shown, as the folder's entries and their details come in.
void FitColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || view->model() == nullptr) return;
  const auto fit = [view] {
    for (int column = 0; column < view->header()->count(); ++column) view->resizeColumnToContents(column);
  };
  QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view, fit);
  QObject::connect(view->model(), &QAbstractItemModel::dataChanged, view, fit);
}

ChooserResult Choose(WindowHandle owner, const FileChooser& chooser, QFileDialog::AcceptMode mode,
                     char* buffer, uint32_t bufferSize) {
  buffer[0] = '\0';
  QFileDialog dialog(OwnerWidget(owner), QString::fromLocal8Bit(chooser.title));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(chooser.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(chooser));
  dialog.setDefaultSuffix(QString::fromLocal8Bit(chooser.defaultExtension));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !chooser.confirmOverwrite);
  // The desktop's own chooser where it offers one; the offscreen platform has no desktop, and
  // Qt's own dialog there is the one that tests drive.
  dialog.setOption(QFileDialog::DontUseNativeDialog,
                   QGuiApplication::platformName() == QLatin1String("offscreen"));
  FitScreen(dialog, owner);
  FitColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return ChooserResult::Cancelled;
  }
  const QByteArray path = QFile::encodeName(dialog.selectedFiles().first());
  if (static_cast<uint32_t>(path.size()) >= bufferSize) return ChooserResult::TooLong;
  std::memcpy(buffer, path.constData(), static_cast<size_t>(path.size()) + 1);
  return ChooserResult::Chosen;
}

}  // namespace

ChooserResult RunOpenChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize) {
  return Choose(owner, chooser, QFileDialog::AcceptOpen, buffer, bufferSize);
}

ChooserResult RunSaveChooser(WindowHandle owner, const FileChooser& chooser, char* buffer,
                             uint32_t bufferSize) {
  return Choose(owner, chooser, QFileDialog::AcceptSave, buffer, bufferSize);
}
