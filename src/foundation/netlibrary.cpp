#include "foundation/netlibrary.h"

#include "foundation/pluginlibrary.h"

#include <QPluginLoader>

namespace netlibrary {

NetFactory *factory(QString *error) {
  static NetFactory *loaded = nullptr;
  if (loaded) return loaded;
  // One loader for the run: what the library made lives as long as the program.
  static QPluginLoader loader;
  loaded = pluginlibrary::loadAs<NetFactory>(loader, QStringLiteral("libtavemonet.so"), TAVEMO_NET_FACTORY_IID,
                                             QStringLiteral("network library"), error);
  return loaded;
}

}  // namespace netlibrary
