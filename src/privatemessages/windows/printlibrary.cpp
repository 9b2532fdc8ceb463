#include "privatemessages/windows/printlibrary.h"

#include "foundation/pluginlibrary.h"
#include "privatemessages/windows/printpreviewer.h"

#include <QPluginLoader>

namespace printlibrary {

QString path() {
  return pluginlibrary::path(QStringLiteral("libtavemoprint.so"));
}

PrintPreviewer *load(QPluginLoader &loader, QString *error) {
  QObject *root = pluginlibrary::load(loader, QStringLiteral("libtavemoprint.so"), TAVEMO_PRINT_PREVIEWER_IID,
                                      QStringLiteral("print library"), error);
  if (!root) return nullptr;
  auto *previewer = qobject_cast<PrintPreviewer *>(root);
  if (!previewer) *error = QStringLiteral("%1 is not the print library.").arg(path());
  return previewer;
}

}  // namespace printlibrary
