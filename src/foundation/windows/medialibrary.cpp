#include "foundation/windows/medialibrary.h"

#include "foundation/windows/mediafactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>

namespace medialibrary {

QString path() {
  const QString folder = qEnvironmentVariable("TAVEMO_PLUGIN_PATH");
  return QDir(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
      .filePath(QStringLiteral("libtavemomedia.so"));
}

MediaFactory *load(QPluginLoader &loader, QString *error) {
  const QString file = path();
  if (!QFile::exists(file)) {
    *error = QStringLiteral("The media library %1 was not found.").arg(file);
    return nullptr;
  }
  loader.setFileName(file);
  if (loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(TAVEMO_MEDIA_FACTORY_IID)) {
    *error = QStringLiteral("%1 is not the media library.").arg(file);
    return nullptr;
  }
  auto *factory = qobject_cast<MediaFactory *>(loader.instance());
  if (!factory) *error = loader.errorString();
  return factory;
}

}  // namespace medialibrary
