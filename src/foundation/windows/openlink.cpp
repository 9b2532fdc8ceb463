#include "foundation/windows/openlink.h"

#include "foundation/linkpolicy.h"

#include <QDesktopServices>

bool OpenLinkOutside(const QUrl &url) {
  return IsOpenableLink(url) && QDesktopServices::openUrl(url);
}
