#include "foundation/windows/medialibrary.h"

#include "foundation/pluginlibrary.h"
#include "foundation/windows/mediafactory.h"

#include <QPluginLoader>

namespace medialibrary {

QString path() {
  return pluginlibrary::path(QStringLiteral("libtavemomedia.so"));
}

MediaFactory *load(QPluginLoader &loader, QString *error) {
  QObject *root = pluginlibrary::load(loader, QStringLiteral("libtavemomedia.so"), TAVEMO_MEDIA_FACTORY_IID,
                                      QStringLiteral("media library"), error);
  if (!root) return nullptr;
  auto *factory = qobject_cast<MediaFactory *>(root);
  if (!factory) *error = QStringLiteral("%1 is not the media library.").arg(path());
  return factory;
}

}  // namespace medialibrary
