#pragma once
// Files dropped on a dialog, as its procedure reads them with DroppedFile while it handles
// kMessageDropFiles.

#include <QByteArrayList>

class QMimeData;

struct DroppedFiles {
  QByteArrayList paths;  // in the system's 8-bit encoding, in the order the drag gave them
};

// The local files that a drag carries; none for a drag of anything else.
DroppedFiles LocalFilesOf(const QMimeData* data);
