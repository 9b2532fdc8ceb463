#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The ads pane's page handling, apart from the view: what a navigate text
// means, the advertisement's colour, and where each link of a page leads.
namespace ads {

// What the pane shows until the first advertisement arrives.
inline const QString kLoadingText =
    QStringLiteral("About:<center><font size=3 face=verdana><b>Loading..</b></center>");

// The advertisement as stored: every "DDEAFF" becomes the chat background
// colour as six hex digits.
QString PrepareAdHtml(const QString &payload, qint64 chatBackColor);

// A navigate text is a page given inline ("About:" and HTML), an address to
// fetch (http or https only), or, as the server sends it, bare HTML.
struct Page {
  enum class Kind { Html, Fetch };
  Kind kind = Kind::Html;
  QString html;
  QUrl address;
};
Page Classify(const QString &text);

// Where a link of the page leads: one marked "new" leaves the pane for the
// member's web browser, any other is shown in the pane itself.
struct Link {
  QString address;
  bool external = false;
};

// The page with every link's address replaced by an internal "tavad:N"
// reference to `links[N]`, so a click is decided by the page's ids and not
// by what the view would follow. A link is external when its own id is
// "new", when it has no id and the element around it has the id "new", or
// when an element inside it has the id "new".
struct Rewritten {
  QString html;
  QList<Link> links;
};
Rewritten RewriteLinks(const QString &html);

// The index of an internal reference, or -1.
int LinkIndex(const QUrl &reference);

// An address the pane may fetch or the browser may open: http or https,
// resolved against the page it was found on.
QUrl WebAddress(const QString &address, const QUrl &base);

}  // namespace ads
