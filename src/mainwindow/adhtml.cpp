/*
 * Prepares ad markup for display: it puts the chat's background colour into a payload, decides
 * whether a text is markup or an address to fetch, and rewrites link targets. RewriteLinks scans
 * with readTag and copies the source unchanged except for the href values of links, each replaced
 * by the internal scheme and an index into out.links. LinkIndex turns such a reference back into
 * the index, and WebAddress resolves an address against a base and returns an empty URL for what
 * is no web address.
 */
#include "mainwindow/adhtml.h"

#include "foundation/linkpolicy.h"
#include "foundation/colornotation.h"

namespace ads {

namespace {

const QString kInternalScheme = QStringLiteral("tavad");

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// Elements that never have content, so they never hold a link.
bool isVoid(const QString &tag) {
  static const QStringList kVoid = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                    "input", "link", "meta", "param", "source", "track", "wbr"};
  return kVoid.contains(tag);
}

struct Attribute {
  QString name;
  QString value;
  // Stays -1 when the attribute has no '=' after it, which tells a bare href from one with an
  // empty value.
  qsizetype valueStart = -1;  // span of the value in the source, quotes excluded
  qsizetype valueLength = 0;
};

struct Tag {
  QString name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  QList<Attribute> attributes;
  qsizetype end = 0;  // one past '>'

  // A missing attribute and an empty one both give an empty string here; find tells them apart.
  QString attribute(const QString &key) const {
    for (const Attribute &a : attributes)
      if (a.name == key) return a.value;
    return {};
  }
  const Attribute *find(const QString &key) const {
    for (const Attribute &a : attributes)
      if (a.name == key) return &a;
    return nullptr;
  }
};

// Reads the tag that starts at `at` ('<'); false when it is not one.
bool readTag(const QString &s, qsizetype at, Tag *tag) {
  // The tag is filled in while reading goes on, so its contents count only when the result is
  // true.
  qsizetype i = at + 1;
  if (i < s.size() && s[i] == u'/') {
    tag->closing = true;
    ++i;
  }
  const qsizetype nameStart = i;
  while (i < s.size() && isNameChar(s[i])) ++i;
  // "<3" and "< b" fail here, and RewriteLinks then steps over the '<' as plain text.
  if (i == nameStart || !s[nameStart].isLetter()) return false;
  tag->name = s.mid(nameStart, i - nameStart).toLower();
  while (i < s.size()) {
    while (i < s.size() && s[i].isSpace()) ++i;
    if (i >= s.size()) return false;
    if (s[i] == u'>') {
      tag->end = i + 1;
      return true;
    }
    if (s[i] == u'/') {
      tag->selfClosing = true;
      ++i;
      continue;
    }
    Attribute attr;
    const qsizetype keyStart = i;
    while (i < s.size() && !s[i].isSpace() && s[i] != u'=' && s[i] != u'>' && s[i] != u'/') ++i;
    if (i == keyStart) {
      ++i;  // a stray character
      continue;
    }
    attr.name = s.mid(keyStart, i - keyStart).toLower();
    while (i < s.size() && s[i].isSpace()) ++i;
    if (i < s.size() && s[i] == u'=') {
      ++i;
      while (i < s.size() && s[i].isSpace()) ++i;
      if (i < s.size() && (s[i] == u'"' || s[i] == u'\'')) {
        const QChar quote = s[i++];
        const qsizetype close = s.indexOf(quote, i);
        if (close < 0) return false;
        attr.valueStart = i;
        attr.valueLength = close - i;
        i = close + 1;
      } else {
        // An unquoted value may hold slashes: in href=a/b/> the value is a/b/ and the tag does not
        // count as self-closing.
        attr.valueStart = i;
        while (i < s.size() && !s[i].isSpace() && s[i] != u'>') ++i;
        attr.valueLength = i - attr.valueStart;
      }
      attr.value = s.mid(attr.valueStart, attr.valueLength);
    }
    tag->attributes.append(attr);
  }
  return false;
}

QString unescapeAttribute(QString value) {
  value.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  value.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  value.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  value.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  // The ampersand comes last: done first, &amp;lt; would become &lt; and then '<', one level of
  // unescaping too many.
  value.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return value.trimmed();
}

}  // namespace

QString PrepareAdHtml(const QString &payload, qint64 chatBackColor) {
  QString html = payload;
  return html.replace(QStringLiteral("DDEAFF"), ColorToHex(chatBackColor));
}

Page Classify(const QString &text) {
  if (text.startsWith(QStringLiteral("about:"), Qt::CaseInsensitive))
    return {Page::Kind::Html, text.mid(6), {}};
  const QString trimmed = text.trimmed();
  // Markup has a '<' and running text has spaces, so only a single bare word is tried as an
  // address.
  if (!trimmed.contains(u'<') && !trimmed.contains(u' ')) {
    const QUrl url(trimmed, QUrl::StrictMode);
    if (IsWebAddress(url) && !url.host().isEmpty())
      return {Page::Kind::Fetch, {}, url};
  }
  return {Page::Kind::Html, text, {}};
}

Rewritten RewriteLinks(const QString &html) {
  Rewritten out;
  struct Open {
    QString name;
    QString id;
    int link = -1;  // index in out.links for an open link
  };
  QList<Open> stack;
  // Searches from the top of the stack, so of nested links the inner one is found; -1 when no link
  // is open.
  const auto innermostLink = [&stack]() {
    for (qsizetype i = stack.size() - 1; i >= 0; --i)
      if (stack[i].link >= 0) return stack[i].link;
    return -1;
  };

  // Everything in html before `copied` is already accounted for in out.html; the rest is appended
  // at the next href or after the loop.
  qsizetype copied = 0;
  qsizetype at = 0;
  while ((at = html.indexOf(u'<', at)) >= 0) {
    if (html.mid(at, 4) == QLatin1String("<!--")) {
      const qsizetype end = html.indexOf(QStringLiteral("-->"), at + 4);
      // A comment that never closes ends the scan, and the rest of the source is copied as it
      // stands.
      if (end < 0) break;
      at = end + 3;
      continue;
    }
    Tag tag;
    if (!readTag(html, at, &tag)) {
      ++at;
      continue;
    }
    if (tag.closing) {
      for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i].name != tag.name) continue;
        // Drops the matching element and whatever was left open inside it. A closing tag that
        // matches nothing leaves the stack as it was.
        stack.resize(i);
        break;
      }
      at = tag.end;
      continue;
    }
    const QString id = unescapeAttribute(tag.attribute(QStringLiteral("id")));
    if (id == QLatin1String("new")) {
      // An element with this id inside a link makes the link external after the fact, though its
      // entry was stored when the link opened.
      const int link = innermostLink();
      if (link >= 0) out.links[link].external = true;
    }
    int link = -1;
    const Attribute *href = tag.name == QLatin1String("a") ? tag.find(QStringLiteral("href")) : nullptr;
    if (href && href->valueStart >= 0) {
      // A link without an id of its own takes that of the element directly around it; ancestors
      // further out do not count.
      const QString parentId = stack.isEmpty() ? QString() : stack.last().id;
      link = static_cast<int>(out.links.size());
      out.links.append(
          {unescapeAttribute(href->value), (id.isEmpty() ? parentId : id) == QLatin1String("new")});
      // For the first link, href="x.htm" becomes href="tavad:0"; the quotes lie outside the
      // value's span and are copied with the source.
      out.html += html.mid(copied, href->valueStart - copied);
      out.html += kInternalScheme + QLatin1Char(':') + QString::number(link);
      copied = href->valueStart + href->valueLength;
    }
    // Void and self-closed elements get no closing tag; left on the stack, they would pass for the
    // parent of what follows.
    if (!tag.selfClosing && !isVoid(tag.name)) stack.append({tag.name, id, link});
    at = tag.end;
  }
  out.html += html.mid(copied);
  return out;
}

int LinkIndex(const QUrl &reference) {
  if (reference.scheme() != kInternalScheme) return -1;
  bool ok = false;
  const int index = reference.path().toInt(&ok);
  return ok && index >= 0 ? index : -1;
}

QUrl WebAddress(const QString &address, const QUrl &base) {
  QUrl url(address);
  // A bare page.htm without a valid base keeps no host, so it comes back as an empty URL.
  if (url.isRelative() && base.isValid()) url = base.resolved(url);
  if (!url.isValid() || url.host().isEmpty()) return {};
  if (!IsWebAddress(url)) return {};
  return url;
}

}  // namespace ads
