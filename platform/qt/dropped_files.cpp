/*
 * Reduces a drag's URLs to encoded local paths, then lets the dialog procedure copy the first of
 * them into its own buffer while it handles the drop message.
 */
#include "platform/qt/dropped_files.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>

#include "platform/qt/window_object.h"
#include "platform/window.h"

DroppedFiles LocalFilesOf(const QMimeData* data) {
  DroppedFiles files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.paths << QFile::encodeName(url.toLocalFile());
  }
  return files;
}

void AcceptDroppedFiles(WindowHandle dialog, bool accept) {
  dialog->dialog->widget->setAcceptDrops(accept);
}

ChooserResult DroppedFile(uintptr_t drop, char* buffer, uint32_t bufferSize) {
  buffer[0] = '\0';
  const auto& files = *reinterpret_cast<const DroppedFiles*>(drop);
  if (files.paths.isEmpty()) return ChooserResult::Cancelled;
  const QByteArray& path = files.paths.first();
  // The terminating zero must fit too: with a bufferSize of 260 a path of 259 bytes is copied, and
  // one of 260 gives TooLong with the buffer left empty.
  if (static_cast<uint32_t>(path.size()) >= bufferSize) return ChooserResult::TooLong;
  std::memcpy(buffer, path.constData(), static_cast<size_t>(path.size()) + 1);
  return ChooserResult::Chosen;
}
