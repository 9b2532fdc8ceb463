#pragma once

// Audits of what a view shows from outside HTML (support/htmlaudit.h reads
// markup against an element list; this reads a view): the markup a chat view
// keeps for its lines, and the document Qt built from it. Each returns one
// line per problem found, empty when the view is safe.

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <functional>

namespace htmlaudit {

// Link schemes a view may hold: the desktop's, the room links and our own
// link ids and ad link references.
inline bool allowedLinkScheme(const QString &scheme) {
  static const QStringList schemes{"http", "https", "ftp", "mailto", "tav", "tavlink", "tavad"};
  return scheme.isEmpty() || schemes.contains(scheme.toLower());
}

// Pictures a view may hold: the program's resources and smiley files.
inline bool allowedPicture(const QString &name, const QString &smileFolder) {
  if (name.startsWith(u':') || name.startsWith(QLatin1String("qrc:"))) return true;
  const QUrl url(name);
  const QString path = url.isLocalFile() ? url.toLocalFile() : name;
  return !smileFolder.isEmpty() && path.startsWith(smileFolder + u'/') && !path.contains(QLatin1String(".."));
}

// Script, event attributes and unsafe addresses in markup a view keeps.
inline QStringList auditMarkup(const QString &html) {
  static const QRegularExpression script(
      QStringLiteral("<\\s*(script|iframe|object|embed|meta|link|style|form|svg)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression events(QStringLiteral("<[^>]*\\son[a-z]+\\s*="),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression address(
      QStringLiteral(
          "\\b(href|src|background|action|data)\\s*=\\s*[\"']?\\s*(javascript|vbscript|data|file):"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList problems;
  if (html.contains(script)) problems << QStringLiteral("active element in: ") + html.left(200);
  if (html.contains(events)) problems << QStringLiteral("event attribute in: ") + html.left(200);
  if (html.contains(address)) problems << QStringLiteral("unsafe address in: ") + html.left(200);
  return problems;
}

// The link our builders put on a sender's nick names the nick whatever it
// holds; only the marker alone as a nick link is a forgery.
inline bool isNickLinkOf(const QString &href, const QString &marker) {
  static const QString prefix = QStringLiteral("tavlink:nick/");
  return href.startsWith(prefix) && href.mid(prefix.size()) != marker;
}

// Every anchor and picture in a document Qt built. Links that carry
// `marker` are forged: no view may hold one as a link at all. A picture
// named from outside passes only if `harmless` says what the view shows for
// it is harmless (a placeholder).
inline QStringList auditDocument(const QTextDocument *document, const QString &marker,
                                 const QString &smileFolder,
                                 const std::function<bool(const QString &)> &harmless = {}) {
  QStringList problems;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.isAnchor()) {
        const QString href = format.anchorHref();
        const QString scheme = QUrl(href).scheme();
        if (!allowedLinkScheme(scheme) || href.contains(QLatin1String("script:"), Qt::CaseInsensitive))
          problems << QStringLiteral("link with scheme \"%1\": %2").arg(scheme, href.left(120));
        else if (href.contains(marker) && !isNickLinkOf(href, marker))
          problems << QStringLiteral("forged link: ") + href.left(120);
      }
      if (format.isImageFormat()) {
        const QString name = format.toImageFormat().name();
        if (!allowedPicture(name, smileFolder) && !(harmless && harmless(name)))
          problems << QStringLiteral("outside picture: ") + name.left(120);
      }
    }
  }
  return problems;
}

}  // namespace htmlaudit
