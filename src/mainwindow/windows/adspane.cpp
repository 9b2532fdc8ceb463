/*
 * Shows HTML in the pane and decides where a click leads. Text enters through navigate() and is
 * shown at once or after a fetch; both ways end in showPage(), which swaps the page's links for
 * internal references and keeps their addresses in m_links. followLink() turns a clicked reference
 * back into an address, resolved against m_base.
 */
#include "mainwindow/windows/adspane.h"

#include "foundation/htmlsanitizer.h"
#include "foundation/linkpolicy.h"
#include "mainwindow/pagefetcher.h"
#include "foundation/windows/openlink.h"

AdsPane::AdsPane(QWidget *parent) : SafeBrowser(parent), m_fetcher(new PageFetcher(this)) {
  setObjectName(QStringLiteral("Advertise"));
  setContextMenuPolicy(Qt::NoContextMenu);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QTextBrowser::anchorClicked, this, &AdsPane::followLink);
  connect(m_fetcher, &PageFetcher::fetched, this, &AdsPane::showPage);
  // A page that cannot be fetched leaves the pane as it was.
}

void AdsPane::navigate(const QString &text) {
  const ads::Page page = ads::Classify(text);
  if (page.kind == ads::Page::Kind::Fetch)
    m_fetcher->fetch(page.address);
  else
    showPage(page.html, QUrl());
}

void AdsPane::showPage(const QString &html, const QUrl &base) {
  // Sanitizing comes first, so m_links holds links that survived it.
  ads::Rewritten page = ads::RewriteLinks(html::SanitizeHtml(html, html::Policy::page()));
  m_links = page.links;
  m_base = base;
  setHtml(page.html);
  Q_EMIT pageShown();
}

void AdsPane::followLink(const QUrl &reference) {
  const int index = ads::LinkIndex(reference);
  // A reference outside the current page's list does nothing.
  if (index < 0 || index >= m_links.size()) return;
  const ads::Link link = m_links.at(index);
  const QUrl address = ads::WebAddress(link.address, m_base);
  if (!address.isValid()) return;
  if (link.external) {
    OpenLinkOutside(address, this);
    return;
  }
  m_fetcher->fetch(address);
}
