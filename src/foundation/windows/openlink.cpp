/*
 * Passes a link through LinkToOpen and hands the result to the desktop. A refusal and a desktop
 * failure both end in one warning box, with the reason picked by notOpenedText.
 */
#include "foundation/windows/openlink.h"

#include "foundation/linkpolicy.h"
#include "foundation/windows/notices.h"

#include <QDesktopServices>

namespace {

QString notOpenedText(const QUrl &url, bool refused) {
  // The address as the member saw it, bounded: it may be the server's.
  const QString address = url.toDisplayString().left(300);
  QString why;
  // Refusal is tested first, so the missing-program texts appear only for links that were allowed;
  // an ftp link gets the browser one.
  if (refused)
    why = QStringLiteral("Only web (http, https), ftp and mail (mailto) addresses are opened.");
  else if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
    why = QStringLiteral("No mail program is set up on this desktop to open it.");
  else
    why = QStringLiteral("No web browser is set up on this desktop to open it: choose a default "
                         "browser in the desktop's settings.");
  return QStringLiteral("The address could not be opened:\n") + address + QStringLiteral("\n\n") + why;
}

}  // namespace

bool OpenLinkOutside(const QUrl &url, QWidget *parent) {
  const std::optional<QUrl> link = LinkToOpen(url);
  if (link && QDesktopServices::openUrl(*link)) return true;
  // An empty `link` means refused, so the box shows the address as given, otherwise the form that
  // was tried.
  OpenBox(QMessageBox::Warning, QStringLiteral("Link not opened"), notOpenedText(link ? *link : url, !link),
          QMessageBox::Ok, parent);
  return false;
}
