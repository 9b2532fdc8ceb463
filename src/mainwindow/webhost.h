#pragma once

#include <QString>
#include <QUrl>

// The service's web site, where the help and news pages live: a host name,
// optionally with a port, kept in the settings.
namespace webhost {

// http://<host><path>; an invalid URL when the stored host is not a plain
// host name (with an optional port).
QUrl PageAddress(const QString &host, const QString &path);
// The same with the stored host.
QUrl ServicePage(const QString &path);

}  // namespace webhost
