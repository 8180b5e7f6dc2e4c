// A window that a file can be dragged from, as from a file manager: it shows the file's name, and
// a press of the mouse on it starts a drag of that file. scripts/screenshot drags a sample from it
// onto the Trimmox window.
//
// Usage: drag_file FILE

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {

class DragSource final : public QLabel {
 public:
  explicit DragSource(const QString& path) : QLabel(QFileInfo(path).fileName()), path_(path) {
    setWindowTitle(QStringLiteral("drag_file"));
    setMargin(24);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path_)});
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "dropped");
    std::fflush(stdout);
  }

 private:
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: drag_file FILE\n");
    return 2;
  }
  DragSource source(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
  source.show();
  return QApplication::exec();
}
