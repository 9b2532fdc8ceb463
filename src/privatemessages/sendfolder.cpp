/*
 * Keeps the last folder used for sending in the settings. The stored folder is checked on each
 * read, since it may have been deleted or unmounted, and is written only when it has changed.
 */
#include "privatemessages/sendfolder.h"

#include "foundation/settingsstore.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("General");
const QString kKey = QStringLiteral("sendfilefolder");
}  // namespace

QString SendFileFolder() {
  const QString last = SettingsStore::read(kSection, kKey);
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  return QDir::homePath();
}

void RememberSendFileFolder(const QString &filePath) {
  if (filePath.isEmpty()) return;
  const QString folder = QFileInfo(filePath).absolutePath();
  if (folder != SettingsStore::read(kSection, kKey)) SettingsStore::write(kSection, kKey, folder);
}
