#include "mainwindow/searchrules.h"

#include "foundation/linkpolicy.h"

namespace search {

QStringList Fields() {
  return {QStringLiteral("Email"),  QStringLiteral("Homepage"), QStringLiteral("Location"),
          QStringLiteral("Gender"), QStringLiteral("Referral"), QStringLiteral("Line Speed!")};
}

QStringList Columns() {
  return {QStringLiteral("Username"),  QStringLiteral("Email Address"), QStringLiteral("Website"),
          QStringLiteral("Location"),  QStringLiteral("Linespeed"),     QStringLiteral("Gender"),
          QStringLiteral("Ref. Type"), QStringLiteral("Referral")};
}

QString IdleText() {
  return QStringLiteral("Tavemo Member Search.");
}

QString SearchingText(int dots) {
  return QStringLiteral("Tavemo Member Search. (Searching") + QString(dots, u'.') + u')';
}

QString NextStatus(const QString &current) {
  for (int dots = 0; dots <= 3; ++dots)
    if (current == SearchingText(dots)) return SearchingText((dots + 1) % 4);
  return current;
}

QString DoneText(int rows) {
  return QStringLiteral("Tavemo Member Search. (Done. %1 Results.. )").arg(rows);
}

std::optional<QUrl> WebsiteLink(const QString &website) {
  const QString text = website.trimmed();
  if (!text.contains(u'.') || text.contains(u' ')) return std::nullopt;
  QUrl url(text, QUrl::StrictMode);
  if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + text, QUrl::StrictMode);
  if (!IsWebAddress(url) || url.host().isEmpty() || !url.host().contains(u'.')) return std::nullopt;
  return url;
}

}  // namespace search
