/*
 * Builds http addresses on the service's host and turns away host text that could carry a path,
 * user name, query or fragment.
 */
#include "mainwindow/webhost.h"

#include "foundation/chatsettings.h"

namespace webhost {

QUrl PageAddress(const QString &host, const QString &path) {
  const QString trimmed = host.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(u'/') || trimmed.contains(u'@') || trimmed.contains(u'?') ||
      trimmed.contains(u'#'))
    return {};
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  // "example.com:8080" passes; malformed text fails the check below.
  url.setAuthority(trimmed, QUrl::StrictMode);
  url.setPath(path);
  if (!url.isValid() || url.host().isEmpty()) return {};
  return url;
}

QUrl ServicePage(const QString &path) {
  return PageAddress(ChatSettings::webHost(), path);
}

}  // namespace webhost
