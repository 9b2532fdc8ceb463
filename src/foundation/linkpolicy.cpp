#include "foundation/linkpolicy.h"

bool IsWebAddress(const QUrl &url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool IsOpenableLink(const QUrl &url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (IsWebAddress(url) || scheme == QLatin1String("ftp")) && !url.host().isEmpty();
}
