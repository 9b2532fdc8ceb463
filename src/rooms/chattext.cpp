/*
 * Builds chat line bodies as fragments. Outside text is sanitised once on construction, whereas
 * link and picture append tokens of their own markup afterwards, escaping what they put into
 * attributes.
 */
#include "rooms/chattext.h"

#include "foundation/htmlsanitizer.h"
#include "rooms/viewlink.h"

// Emptiness is judged by the text given, so text the sanitiser strips entirely still counts as not
// empty.
ChatText::ChatText(const QString &outsideHtml)
    : m_fragment(html::Sanitize(outsideHtml, html::Policy::chat())), m_empty(outsideHtml.isEmpty()) {}

ChatText ChatText::link(const QString &id, const QString &target, const ChatText &content) {
  ChatText out;
  out.m_empty = false;
  const QString markup =
      QStringLiteral("<a href='") + html::Escape(ViewLink::href(id, target)) + QStringLiteral("'>");
  out.m_fragment.append(html::Token::open(QStringLiteral("a"), markup));
  out.m_fragment += content.m_fragment;
  out.m_fragment.append(html::Token::close(QStringLiteral("a")));
  return out;
}

ChatText ChatText::picture(const QString &localPath, Fit fit, int version) {
  // Indexed by Fit, so the order must follow the enum.
  static const QString kSizes[] = {QStringLiteral("border='0'"), QStringLiteral("border='1' width='400'"),
                                   QStringLiteral("border='1' height='400'")};
  ChatText out;
  out.m_empty = false;
  const QString source = pictureAddress(localPath, version).toString(QUrl::FullyEncoded);
  out.m_fragment.append(html::Token::element(
      QStringLiteral("img"), QStringLiteral("<img ") + kSizes[static_cast<int>(fit)] +
                                 QStringLiteral(" src='") + html::Escape(source) + QStringLiteral("'>")));
  return out;
}

QUrl ChatText::pictureAddress(const QString &localPath, int version) {
  QUrl url = QUrl::fromLocalFile(localPath);
  // The version becomes the part after "#": 2 ends the address in "#2", and 0 adds nothing.
  if (version > 0) url.setFragment(QString::number(version));
  return url;
}

ChatText &ChatText::operator+=(const ChatText &other) {
  m_fragment += other.m_fragment;
  // A sum is empty only when both sides are.
  m_empty = m_empty && other.m_empty;
  return *this;
}
