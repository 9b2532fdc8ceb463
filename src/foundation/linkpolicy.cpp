/*
 * Decides which links may be opened and in what form. LinkToOpen() passes web and ftp addresses
 * with a host unchanged and has mail links built anew; IsOpenableLink() only asks whether it gave
 * a result, so the two cannot disagree.
 */
#include "foundation/linkpolicy.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// Plain addresses only: no "?", "&" or "%" that a mail program could read as
// more fields.
bool isMailAddressList(const QString &path) {
  static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9.!#$'*+/=^_`{|}~-]+@[A-Za-z0-9.-]+$"));
  const QStringList addresses = path.split(QLatin1Char(','));
  for (const QString &a : addresses)
    if (!address.match(a.trimmed()).hasMatch()) return false;
  return true;
}

std::optional<QUrl> mailLink(const QUrl &url) {
  // Decoded first, so an encoded "%3F" meets the address pattern as "?" and is refused. One bad
  // address in the list refuses the whole link.
  const QString path = url.path(QUrl::FullyDecoded);
  if (path.isEmpty() || !isMailAddressList(path)) return std::nullopt;
  QUrl out;
  out.setScheme(QStringLiteral("mailto"));
  out.setPath(path);
  QUrlQuery kept;
  const QUrlQuery asked(url);
  for (const auto &[key, value] : asked.queryItems(QUrl::FullyDecoded)) {
    const QString name = key.toLower();
    // The first subject and the first body win; a repeated one is dropped.
    if ((name == QLatin1String("subject") || name == QLatin1String("body")) && !kept.hasQueryItem(name))
      kept.addQueryItem(name, value);
  }
  if (!kept.isEmpty()) out.setQuery(kept);
  return out;
}

}  // namespace

bool IsWebAddress(const QUrl &url) {
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

std::optional<QUrl> LinkToOpen(const QUrl &url) {
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("mailto")) return mailLink(url);
  if ((IsWebAddress(url) || scheme == QLatin1String("ftp")) && !url.host().isEmpty()) return url;
  return std::nullopt;
}

bool IsOpenableLink(const QUrl &url) {
  return LinkToOpen(url).has_value();
}
