#include "foundation/windows/openlink.h"

#include "foundation/linkpolicy.h"

#include <QDesktopServices>

bool OpenLinkOutside(const QUrl &url) {
  const std::optional<QUrl> link = LinkToOpen(url);
  return link && QDesktopServices::openUrl(*link);
}
