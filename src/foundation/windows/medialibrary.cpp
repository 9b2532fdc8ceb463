/*
 * Supplies the media library's file name, interface id and label, and leaves the loading and any
 * error text to pluginlibrary::loadAs.
 */
#include "foundation/windows/medialibrary.h"

#include "foundation/pluginlibrary.h"
#include "foundation/windows/mediafactory.h"

namespace medialibrary {

MediaFactory *load(QPluginLoader &loader, QString *error) {
  return pluginlibrary::loadAs<MediaFactory>(loader, QStringLiteral("libtavemomedia.so"),
                                             TAVEMO_MEDIA_FACTORY_IID, QStringLiteral("media library"), error);
}

}  // namespace medialibrary
