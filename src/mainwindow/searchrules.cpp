/*
 * Holds the wording of the member search and decides whether a member's website can become a link.
 * The status text is its own state: NextStatus() reads the dots from it and needs no counter.
 */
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

// Goes from 0 to 3 dots and back to 0, as (3 + 1) % 4 is 0. Any other text, such as the idle or
// done one, comes back unchanged.
QString NextStatus(const QString &current) {
  for (int dots = 0; dots <= 3; ++dots)
    if (current == SearchingText(dots)) return SearchingText((dots + 1) % 4);
  return current;
}

QString DoneText(int rows) {
  return QStringLiteral("Tavemo Member Search. (Done. %1 Results.. )").arg(rows);
}

qsizetype TextOf(const in::SearchResultList::Member &m) {
  return m.userName.size() + m.email.size() + m.website.size() + m.location.size() + m.lineSpeed.size() +
         m.gender.size() + m.referralType.size() + m.referral.size();
}

QString LetGoText(int count) {
  return QStringLiteral(
             "the search list keeps at most %1 results and %2 characters: the %3 earliest were let go")
      .arg(kMostResults)
      .arg(kMostResultText)
      .arg(count);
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
