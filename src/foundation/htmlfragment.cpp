#include "foundation/htmlfragment.h"

#include <algorithm>

namespace html {

namespace {

constexpr char16_t kZeroWidthSpace = 0x200B;

bool breaksRun(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

void appendEscaped(QString &out, QChar c) {
  switch (c.unicode()) {
    case u'&':
      out += QLatin1String("&amp;");
      break;
    case u'<':
      out += QLatin1String("&lt;");
      break;
    case u'>':
      out += QLatin1String("&gt;");
      break;
    case u'\'':
      out += QLatin1String("&#39;");
      break;
    case u'"':
      out += QLatin1String("&quot;");
      break;
    default:
      out += c;
  }
}

}  // namespace

QString Escape(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) appendEscaped(out, c);
  return out;
}

QString Serialize(const Fragment &fragment, int breakAfter) {
  QString out;
  int run = 0;
  const auto count = [&] {
    if (breakAfter > 0 && run >= breakAfter) {
      out += QChar(kZeroWidthSpace);
      run = 0;
    }
    ++run;
  };
  for (const Token &token : fragment) {
    switch (token.kind) {
      case Token::Kind::Text:
        for (QChar c : token.html) {
          if (breaksRun(c))
            run = 0;
          else
            count();
          appendEscaped(out, c);
        }
        break;
      case Token::Kind::Entity:
        count();
        out += token.html;
        break;
      default:
        out += token.html;
    }
  }
  return out;
}

QString PlainText(const Fragment &run) {
  QString out;
  for (const Token &token : run)
    if (token.isTextOrEntity()) out += token.html;
  return out;
}

void MapTextRuns(Fragment &fragment, const std::function<Fragment(const Fragment &run)> &map,
                 const QStringList &skipInside) {
  Fragment out;
  out.reserve(fragment.size());
  Fragment run;
  int skipped = 0;
  const auto flush = [&] {
    if (run.isEmpty()) return;
    out += skipped > 0 ? run : map(run);
    run.clear();
  };
  for (Token &token : fragment) {
    if (token.isTextOrEntity()) {
      run.append(std::move(token));
      continue;
    }
    flush();
    if (skipInside.contains(token.name)) {
      if (token.kind == Token::Kind::Open) ++skipped;
      if (token.kind == Token::Kind::Close && skipped > 0) --skipped;
    }
    out.append(std::move(token));
  }
  flush();
  fragment = std::move(out);
}

void ReplaceInText(Fragment &fragment, const QString &needle, const Fragment &replacement) {
  const auto holdsNeedle = [&needle](const Token &t) { return t.isText() && t.html.contains(needle); };
  if (needle.isEmpty() || std::none_of(fragment.cbegin(), fragment.cend(), holdsNeedle)) return;
  Fragment out;
  out.reserve(fragment.size());
  for (Token &token : fragment) {
    if (!token.isText() || !token.html.contains(needle)) {
      out.append(std::move(token));
      continue;
    }
    qsizetype from = 0;
    qsizetype at;
    while ((at = token.html.indexOf(needle, from)) >= 0) {
      if (at > from) out.append(Token::text(token.html.mid(from, at - from)));
      out += replacement;
      from = at + needle.size();
    }
    if (from < token.html.size()) out.append(Token::text(token.html.mid(from)));
  }
  fragment = std::move(out);
}

}  // namespace html
