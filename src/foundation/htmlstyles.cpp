/*
 * Reads CSS, either a bare declaration list or a whole style sheet, and writes anew the few
 * declarations it recognises, dropping the rest. Both ways in strip comments first, then split
 * each declaration list and match every property and value against anchored patterns. A style
 * sheet also has its selectors turned into rules with a specificity, which a caller can test
 * against an element and then merge in order. Merging depends on the exact "name: value; name:
 * value" form written here, so writer and merger must change together.
 */
#include "foundation/htmlstyles.h"

#include "foundation/fontfaces.h"

#include <QRegularExpression>
#include <QStringList>

namespace html {

namespace {

// What one style may carry: the rest is read past and dropped.
constexpr int kMostDeclarations = 16;
// Unlike the declaration limit, passing this one voids the whole selector list; see rulesOf.
constexpr int kMostSelectors = 8;

// The group holds alternatives together between the anchors, and being non-capturing it leaves
// captured(1) to the pattern's own first group. Values should come trimmed, as $ also accepts a
// final line break.
QRegularExpression whole(const char *pattern) {
  return QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(pattern)),
                            QRegularExpression::CaseInsensitiveOption);
}

// Comments read as the blank they stand for; one left open ends the text.
QString withoutComments(QStringView css) {
  QString out;
  qsizetype at = 0;
  while (at < css.size()) {
    const qsizetype open = css.indexOf(u"/*", at);
    if (open < 0) {
      out += css.mid(at);
      break;
    }
    out += css.mid(at, open - at);
    out += u' ';
    const qsizetype close = css.indexOf(u"*/", open + 2);
    if (close < 0) break;
    at = close + 2;
  }
  return out;
}

// A font size within the bounds of the font element's sizes.
QString fontSize(const QString &value) {
  static const QRegularExpression keyword = whole("xx-small|x-small|small|medium|large|x-large|xx-large");
  static const QRegularExpression length = whole("(\\d{1,3}(?:\\.\\d{1,2})?)(px|pt)");
  if (keyword.match(value).hasMatch()) return value.toLower();
  const QRegularExpressionMatch m = length.match(value);
  if (!m.hasMatch()) return {};
  const double size = m.captured(1).toDouble();
  const bool pixels = m.captured(2).compare(QLatin1String("px"), Qt::CaseInsensitive) == 0;
  // Both ends are allowed, and a size outside them is dropped, not clamped: "48px" stays, "60px"
  // gives an empty result.
  if (size < (pixels ? 6 : 5) || size > (pixels ? 48 : 36)) return {};
  return QString::number(size) + (pixels ? QLatin1String("px") : QLatin1String("pt"));
}

// The one kept face of a family list, as the face attribute keeps it.
QString fontFamily(const QString &value) {
  static const QRegularExpression name = whole("[A-Za-z0-9 _-]{1,64}");
  QStringList names;
  for (QString family : value.split(u',')) {
    family = family.trimmed();
    if (family.size() >= 2 && (family.front() == u'"' || family.front() == u'\'') &&
        family.back() == family.front())
      family = family.mid(1, family.size() - 2).trimmed();
    // One bad name rejects the whole list. Commas split inside quotes too, so "'A, B'" becomes
    // "'A" and "B'", and both fail on the stray quote.
    if (!name.match(family).hasMatch()) return {};
    names << family;
  }
  return fontfaces::Kept(names.join(QStringLiteral(", ")));
}

// One declaration written anew, or empty to drop it.
QString declaration(const QString &property, const QString &value) {
  static const QRegularExpression weight = whole("normal|bold|bolder|lighter|[1-9]00");
  static const QRegularExpression style = whole("normal|italic|oblique");
  static const QRegularExpression decoration =
      whole("none|(?:underline|overline|line-through)(?:\\s+(?:underline|overline|line-through)){0,2}");
  static const QRegularExpression align = whole("left|right|center|justify");
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString kept;
  QString name = property;
  if (property == QLatin1String("color") || property == QLatin1String("background-color")) {
    kept = ColourValue(value);
  } else if (property == QLatin1String("background")) {
    // A background that is a colour alone; a picture or anything more goes.
    name = QStringLiteral("background-color");
    // Written under the longer name, so a later merge treats both spellings as one property.
    kept = ColourValue(value);
  } else if (property == QLatin1String("font-weight")) {
    if (weight.match(value).hasMatch()) kept = value.toLower();
  } else if (property == QLatin1String("font-style")) {
    if (style.match(value).hasMatch()) kept = value.toLower();
  } else if (property == QLatin1String("text-decoration")) {
    if (decoration.match(value).hasMatch()) kept = value.toLower().split(blanks).join(u' ');
  } else if (property == QLatin1String("text-align")) {
    if (align.match(value).hasMatch()) kept = value.toLower();
  } else if (property == QLatin1String("font-size")) {
    kept = fontSize(value);
  } else if (property == QLatin1String("font-family")) {
    kept = fontFamily(value);
  }
  // An unknown property leaves kept empty just as a refused value does, so both are dropped here.
  return kept.isEmpty() ? QString() : name + QStringLiteral(": ") + kept;
}

QString declarations(const QString &css) {
  static const QRegularExpression important(QStringLiteral("\\s*!\\s*important$"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression propertyName = whole("-?[a-z][a-z-]{0,31}");
  QStringList kept;
  for (const QString &piece : css.split(u';')) {
    // Only kept declarations count towards the limit, and a property given twice counts twice.
    if (kept.size() >= kMostDeclarations) break;
    const qsizetype colon = piece.indexOf(u':');
    // An escape could spell anything: the declaration is not read at all.
    if (colon < 0 || piece.contains(u'\\')) continue;
    const QString property = piece.left(colon).trimmed().toLower();
    QString value = piece.mid(colon + 1).trimmed();
    // Must go before the anchored patterns see the value. "red !important" is then plain "red" and
    // gains no priority over other declarations.
    value.remove(important);
    if (!propertyName.match(property).hasMatch()) continue;
    const QString written = declaration(property, value);
    if (!written.isEmpty()) kept << written;
  }
  return kept.join(QStringLiteral("; "));
}

// The rules of one selector list, each selector one compound; none when
// one of them is anything more.
QList<StyleRule> rulesOf(const QString &selectorList, const QString &declarations) {
  static const QRegularExpression compound =
      whole("([a-z][a-z0-9]{0,15})?((?:[#.][a-z][a-z0-9_-]{0,31}){0,3})(:link)?");
  static const QRegularExpression part(QStringLiteral("[#.][^#.]+"));
  QList<StyleRule> rules;
  for (const QString &selector : selectorList.split(u',')) {
    const QString written = selector.trimmed();
    const QRegularExpressionMatch m = compound.match(written);
    // Every part of the pattern is optional, so an empty selector would match and apply to every
    // element; hence the separate test. One refusal voids the list: "b, td p" gives no rule for b
    // either.
    if (written.isEmpty() || !m.hasMatch() || rules.size() >= kMostSelectors) return {};
    StyleRule rule;
    rule.element = m.captured(1).toLower();
    for (auto it = part.globalMatch(m.captured(2)); it.hasNext();) {
      const QString name = it.next().captured();
      if (name.front() == u'.') {
        // Classes and ids keep their case, while element names are lowered.
        rule.classes << name.mid(1);
      } else if (rule.id.isEmpty()) {
        rule.id = name.mid(1);
      } else {
        return {};
      }
    }
    if (m.hasCaptured(3)) {
      // Links as they are; no other state of theirs is shown.
      if (!rule.element.isEmpty() && rule.element != QLatin1String("a")) return {};
      rule.element = QStringLiteral("a");
    }
    // Three names and a :link make at most 400, so classes never outweigh an id. "a.x:link" gives
    // 200 + 1 = 201, and so does ".x:link", because the element was filled in above.
    rule.specificity = (rule.id.isEmpty() ? 0 : 10000) +
                       100 * static_cast<int>(rule.classes.size() + (m.hasCaptured(3) ? 1 : 0)) +
                       (rule.element.isEmpty() ? 0 : 1);
    rule.declarations = declarations;
    rules << rule;
  }
  return rules;
}

// Where the block that opens at `open` ('{') ends: past its '}', braces
// inside it balanced, or the end.
qsizetype blockEnd(const QString &css, qsizetype open) {
  int depth = 0;
  for (qsizetype i = open; i < css.size(); ++i) {
    if (css[i] == u'{') ++depth;
    // `open` must point at a '{', so that depth is 1 before any '}' is met. For "{a{b}c}d" the
    // inner brace brings depth back to 1 and the result is 7, the index of "d".
    if (css[i] == u'}' && --depth == 0) return i + 1;
  }
  return css.size();
}

}  // namespace

QString ColourValue(const QString &value) {
  static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
  static const QRegularExpression shortHex(QStringLiteral("^#([0-9A-Fa-f])([0-9A-Fa-f])([0-9A-Fa-f])$"));
  static const QRegularExpression name(QStringLiteral("^[A-Za-z]{3,20}$"));
  static const QRegularExpression rgb =
      whole("rgb\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*\\)");
  const QString v = value.trimmed();
  QRegularExpressionMatch m = hex.match(v);
  // Six hex digits are tried before names, so "abcdef" becomes "#ABCDEF" and is not kept as a
  // word.
  if (m.hasMatch()) return u'#' + m.captured(1).toUpper();
  m = shortHex.match(v);
  if (m.hasMatch()) {
    QString out = QStringLiteral("#");
    // Each digit is doubled: "#1aF" becomes "#11AAFF".
    for (int k = 1; k <= 3; ++k) out += m.captured(k).repeated(2).toUpper();
    return out;
  }
  m = rgb.match(v);
  if (m.hasMatch()) {
    QString out = QStringLiteral("#");
    for (int k = 1; k <= 3; ++k) {
      const int channel = m.captured(k).toInt();
      // The pattern lets through up to 999; a channel past 255 drops the colour instead of being
      // cut to fit.
      if (channel > 255) return {};
      // Padding to two digits keeps the length at six: rgb(0, 128, 10) becomes "#00800A".
      out += QStringLiteral("%1").arg(channel, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
  }
  // Only the shape of a name is tested, not whether it is a known colour.
  return name.match(v).hasMatch() ? v.toLower() : QString();
}

QString SanitizeDeclarations(QStringView css) {
  return declarations(withoutComments(css));
}

QList<StyleRule> ReadStyleSheet(QStringView css, int mostRules) {
  const QString sheet = withoutComments(css);
  QList<StyleRule> rules;
  qsizetype at = 0;
  // The next '{' at or after `at`, or the end: each character is searched once.
  qsizetype open = -1;
  while (at < sheet.size() && rules.size() < mostRules) {
    // After an at-rule ended by a semicolon, `at` is still not past `open`, so the earlier search
    // holds and is not repeated.
    if (open < at) {
      open = sheet.indexOf(u'{', at);
      if (open < 0) open = sheet.size();
    }
    const QStringView head = QStringView(sheet).mid(at, open - at).trimmed();
    if (head.startsWith(u'@')) {
      // At-rules (imports, media, faces) go, with their block if they have one.
      const qsizetype semicolon = head.indexOf(u';');
      if (semicolon >= 0) {
        // head is a trimmed view into sheet, so the pointer difference is its offset there. In
        // "@import x; b{color:red}" the head runs up to the brace, and reading resumes just after
        // the semicolon, at the rule for b.
        at = head.data() - sheet.data() + semicolon + 1;
        continue;
      }
      if (open == sheet.size()) break;
      // Rules nested in the block are skipped with it, as in "@media print{b{color:red}}".
      at = blockEnd(sheet, open);
      continue;
    }
    if (open == sheet.size()) break;
    const qsizetype end = blockEnd(sheet, open);
    // A rule the text ends inside ends with it.
    const qsizetype bodyEnd = end > open + 1 && sheet[end - 1] == u'}' ? end - 1 : end;
    const QString body = sheet.mid(open + 1, bodyEnd - open - 1);
    // Moves on before the checks below, so a rule they skip is not read again.
    at = end;
    // A block inside a rule is no declaration of it.
    if (body.contains(u'{')) continue;
    const QString kept = declarations(body);
    if (kept.isEmpty()) continue;
    // The limit can cut a selector list short: with one place left, "b, i" adds only the rule for
    // b.
    for (const StyleRule &rule : rulesOf(head.toString(), kept))
      if (rules.size() < mostRules) rules << rule;
  }
  return rules;
}

// An empty element, id or class list sets no condition, and the element may have more classes than
// the rule names. Comparison is exact, so the element name must come in lower case.
bool StyleRule::selects(const QString &name, const QString &elementId,
                        const QStringList &elementClasses) const {
  if (!element.isEmpty() && element != name) return false;
  if (!id.isEmpty() && id != elementId) return false;
  for (const QString &c : classes)
    if (!elementClasses.contains(c)) return false;
  return true;
}

// Lists come weakest first: a later value replaces an earlier one but keeps its place. "color:
// red; font-weight: bold" followed by "color: blue" gives "color: blue; font-weight: bold".
QString MergeDeclarations(const QStringList &inOrder) {
  QStringList properties;
  QStringList values;
  for (const QString &list : inOrder) {
    for (const QString &written : list.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
      const qsizetype colon = written.indexOf(QStringLiteral(": "));
      // Needs the colon and blank that declaration() writes; "color:red" would be skipped.
      if (colon < 0) continue;
      const QString property = written.left(colon);
      const qsizetype known = properties.indexOf(property);
      if (known >= 0) {
        values[known] = written;
      } else {
        properties << property;
        values << written;
      }
    }
  }
  return values.join(QStringLiteral("; "));
}

}  // namespace html
