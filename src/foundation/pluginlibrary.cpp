/*
 * Resolves a library's path and takes it through existence, metadata and instantiation in that
 * order; the first step to fail sets the message and yields null.
 */
#include "foundation/pluginlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>

namespace pluginlibrary {

QString folder() {
  const QString folder = qEnvironmentVariable("TAVEMO_PLUGIN_PATH");
  // Without the variable this needs the QCoreApplication object to exist already.
  return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString path(const QString &fileName) {
  return QDir(folder()).filePath(fileName);
}

QObject *load(QPluginLoader &loader, const QString &fileName, const char *iid, const QString &what,
              QString *error) {
  const QString file = path(fileName);
  if (!QFile::exists(file)) {
    *error = QStringLiteral("The %1 %2 was not found.").arg(what, file);
    return nullptr;
  }
  loader.setFileName(file);
  if (loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(iid)) {
    *error = QStringLiteral("%1 is not the %2.").arg(file, what);
    return nullptr;
  }
  QObject *root = loader.instance();
  // On success error is left untouched, so callers must judge by the returned pointer.
  if (!root) *error = loader.errorString();
  return root;
}

}  // namespace pluginlibrary
