/*
 * Writes token lists out as HTML and runs replacements over their text. Text tokens hold raw
 * characters and are escaped only in Serialize, while entities and tags carry finished markup and
 * pass through as they are, so whoever builds such a token answers for its escaping. The passes
 * that change a fragment build a new list, moving untouched tokens across, and assign it back at
 * the end.
 */
#include "foundation/htmlfragment.h"

#include <algorithm>
#include <vector>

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

// The ASCII characters of a text as a set, and whether it has any other:
// a character beyond ASCII counts as there if any such is.
struct CharSet {
  // One bit for each ASCII character: 'A' is 65, so it is bit 1 of high.
  quint64 low = 0;
  quint64 high = 0;
  bool other = false;
  explicit CharSet(QStringView text) {
    for (QChar c : text) {
      const char16_t u = c.unicode();
      if (u < 64)
        low |= quint64(1) << u;
      else if (u < 128)
        high |= quint64(1) << (u - 64);
      else
        other = true;
    }
  }
  bool has(QChar c) const {
    const char16_t u = c.unicode();
    return u < 64 ? (low >> u) & 1 : u < 128 ? (high >> (u - 64)) & 1 : other;
  }
  // False is certain, true is only a maybe: any character beyond ASCII passes once the text has
  // one, and indexOf() then decides.
  bool holdsAll(QStringView text) const {
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return has(c); });
  }
};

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
  // The break goes in before the next character, not after the last: with 3, "abcdef" gets one
  // break, before 'd', and "abc" none.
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
          else if (!c.isLowSurrogate())  // the second half of a character beyond 16 bits
            count();
          appendEscaped(out, c);
        }
        break;
      // An entity counts as one character however long its markup is.
      case Token::Kind::Entity:
        count();
        out += token.html;
        break;
      // Tags leave the count alone, since a word goes on across them in the view.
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
    // Flushed before the skip count changes, so the text before a tag is judged by the elements
    // around it, not by the tag itself.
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
  ReplaceInText(fragment, {{needle, replacement}});
}

// Works on one text token at a time: first it collects the hits of all needles, then it cuts the
// text at them. With "ab" before "bc", the text "abc" loses "ab" and keeps "c". Replacements go
// straight to the output and are not searched again.
qsizetype ReplaceInText(Fragment &fragment, const QList<Replacement> &replacements, qsizetype limit) {
  struct Hit {
    qsizetype at;
    qsizetype size;
    qsizetype which;
  };
  const qsizetype most = limit;
  Fragment out;
  out.reserve(fragment.size());
  QList<Hit> hits;
  std::vector<bool> taken;
  for (Token &token : fragment) {
    if (!token.isText() || limit <= 0) {
      out.append(std::move(token));
      continue;
    }
    const QString &s = token.html;
    // A needle is looked for only in a text that has every character of
    // it: most texts have none of a long table's needles.
    const CharSet textChars(s);
    // Earlier needles take their occurrences first; a later one matches
    // only where none was taken, as one replacement after the other would.
    hits.clear();
    taken.assign(size_t(s.size()), false);
    for (qsizetype k = 0; k < replacements.size(); ++k) {
      const qsizetype size = replacements[k].needle.size();
      // An empty needle would match everywhere without moving on.
      if (size == 0 || !textChars.holdsAll(replacements[k].needle)) continue;
      qsizetype at = s.indexOf(replacements[k].needle);
      while (at >= 0) {
        const auto first = taken.begin() + at;
        if (std::find(first, first + size, true) != first + size) {
          // The hit overlaps one already taken; the search goes on one character further, as a
          // free one may start inside it.
          at = s.indexOf(replacements[k].needle, at + 1);
          continue;
        }
        std::fill(first, first + size, true);
        hits.append({at, size, k});
        at = s.indexOf(replacements[k].needle, at + size);
      }
    }
    if (hits.isEmpty()) {
      out.append(std::move(token));
      continue;
    }
    // Hits were found needle by needle; sorted, the limit counts in reading order. For needles "b"
    // then "a", the text "ab" and a limit of 1, the "a" is replaced.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.at < b.at; });
    qsizetype from = 0;
    for (const Hit &hit : std::as_const(hits)) {
      if (limit <= 0) break;
      if (hit.at > from) out.append(Token::text(s.mid(from, hit.at - from)));
      out += replacements[hit.which].replacement;
      from = hit.at + hit.size;
      --limit;
    }
    if (from < s.size()) out.append(Token::text(s.mid(from)));
  }
  fragment = std::move(out);
  return most - limit;
}

}  // namespace html
