#include "platform/qt/icons.h"

#include <QDir>
#include <QString>

#include "res/resource_ids.h"

QIcon IconOf(int iconId) {
  QIcon icon;
  if (iconId != IDI_APP) return icon;
  // res/icons holds the program's icon once per size, as trimmox-SIZE.png.
  const QDir icons(QStringLiteral(":/icons"));
  for (const QString& name : icons.entryList({QStringLiteral("trimmox-*.png")}, QDir::Files)) {
    icon.addFile(icons.filePath(name));
  }
  return icon;
}
