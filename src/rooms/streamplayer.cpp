/*
 * Tests a URL's validity, scheme and host before a player gets it.
 */
#include "rooms/streamplayer.h"

bool IsStreamUrl(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}
