#pragma once

#include <QString>
#include <QUrl>

// The service's web site, where the help and news pages live: a host name,
// optionally with a port, kept in the settings.
namespace webhost {

inline const QString kSection = QStringLiteral("General");
inline const QString kKey = QStringLiteral("webhost");
inline const QString kDefault = QStringLiteral("127.0.0.1");

// http://<host><path>; an invalid URL when the stored host is not a plain
// host name (with an optional port).
QUrl PageAddress(const QString &host, const QString &path);
// The same with the stored host.
QUrl ServicePage(const QString &path);

}  // namespace webhost
