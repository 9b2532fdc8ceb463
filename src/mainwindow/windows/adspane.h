#pragma once

#include "mainwindow/adhtml.h"
#include "foundation/windows/safebrowser.h"

class PageFetcher;

// The ads pane: shows the advertisement and the pages reached from it. A
// click on a link marked "new" opens its address in the member's web
// browser; any other link is shown in the pane. Nothing else is fetched.
class AdsPane : public SafeBrowser {
  Q_OBJECT
 public:
  explicit AdsPane(QWidget *parent = nullptr);

  // Shows a navigate text: "About:" and HTML, an http(s) address, or HTML.
  void navigate(const QString &text);
  // The page's links as the last rewrite made them.
  const QList<ads::Link> &links() const { return m_links; }
  // Acts as a click on the link with this internal reference does.
  void followLink(const QUrl &reference);

 Q_SIGNALS:
  // A page is on show (after a fetch, or inline at once).
  void pageShown();

 private:
  void showPage(const QString &html, const QUrl &base);

  PageFetcher *m_fetcher;
  QList<ads::Link> m_links;
  QUrl m_base;
};
