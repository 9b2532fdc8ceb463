#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QtPlugin>

// What a host needs to load the Notibar library without linking it: the
// plugin interface, its id, and the prog id its metadata must carry.
inline constexpr char kNotibarProgId[] = "NotibarLib.Traylet";
inline constexpr char kNotibarClassId[] = "{5d0b8c3e-71a4-4f2e-9c61-2b7e93a4d1f8}";

#define NOTIBAR_FACTORY_IID "org.tavemo.NotibarLib.TrayletFactory/2.0"

// The library's entry point. The control it creates is driven by name through
// the meta-object system: properties IconText, NormalPicture, AnimPicture
// (QIcon), AnimDelay (int, ms), Animating (bool); slots ShowNormalIcon,
// ShowAnimIcon, DeleteIcon, ReadProperties(QObject *bag),
// WriteProperties(QObject *bag); signals IconMouseMove, IconLeftDown,
// IconLeftUp, IconLeftDouble, IconRightDown, IconRightUp, IconRightDouble.
class NotibarFactory {
 public:
  virtual ~NotibarFactory() = default;
  // A new Traylet control owned by `parent`.
  virtual QObject *createTraylet(QObject *parent) = 0;
  // False where the desktop has no notification area to put the icon in.
  virtual bool trayAvailable() const = 0;
};

Q_DECLARE_INTERFACE(NotibarFactory, NOTIBAR_FACTORY_IID)

// `pluginMetaData` is QPluginLoader::metaData(): the library's own keys sit
// under "MetaData". Reading them does not load the library's code.
inline bool notibarProgIdMatches(const QJsonObject &pluginMetaData) {
  const QJsonObject own = pluginMetaData.value(QStringLiteral("MetaData")).toObject();
  return pluginMetaData.value(QStringLiteral("IID")).toString() == QLatin1String(NOTIBAR_FACTORY_IID) &&
         own.value(QStringLiteral("ProgId")).toString() == QLatin1String(kNotibarProgId);
}
