#pragma once

#include <QObject>
#include <QString>

class QPluginLoader;

// The libraries the program loads when first needed (the tray, media,
// keyring and print libraries): from TAVEMO_PLUGIN_PATH when set, else from
// beside the program.
namespace pluginlibrary {

QString folder();
QString path(const QString &fileName);

// Loads `fileName` through `loader` and returns its root object, or null
// with `error` set (`what` names the library in the message). The metadata
// must name `iid`; it is checked before any of the library's code runs. The
// library stays loaded: its code must outlive what it made.
QObject *load(QPluginLoader &loader, const QString &fileName, const char *iid, const QString &what,
              QString *error);

// The same, as the library's interface `Interface` (one declared with
// Q_DECLARE_INTERFACE and the same `iid`).
template <typename Interface>
Interface *loadAs(QPluginLoader &loader, const QString &fileName, const char *iid, const QString &what,
                  QString *error) {
  QObject *root = load(loader, fileName, iid, what, error);
  auto *found = qobject_cast<Interface *>(root);
  if (root && !found) *error = QStringLiteral("%1 is not the %2.").arg(path(fileName), what);
  return found;
}

}  // namespace pluginlibrary
