/*
 * Turns untrusted HTML into a token list holding only what a Policy allows. Sanitize scans the
 * input once from left to right and hands characters, entities, tags and style sheets to a Writer,
 * which checks each against the policy and its limits and keeps the output properly nested.
 * Attribute values are decoded, checked by kind and escaped again before they are written.
 * Writer::finish closes what is still open, then has oversized table work flattened and the style
 * rules applied, so it must come last.
 */
#include "foundation/htmlsanitizer.h"

#include "foundation/fontfaces.h"
#include "foundation/htmlstyles.h"
#include "foundation/tablework.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace html {

namespace {

// Elements whose content is never shown: it goes with them. A page's head
// is read through: its title goes, its style sheets are read.
const QStringList kDroppedWithContent = {
    QStringLiteral("script"),   QStringLiteral("style"),   QStringLiteral("title"),
    QStringLiteral("textarea"), QStringLiteral("xmp"),     QStringLiteral("iframe"),
    QStringLiteral("noscript"), QStringLiteral("noembed"), QStringLiteral("noframes"),
    QStringLiteral("template"), QStringLiteral("object"),  QStringLiteral("applet"),
    QStringLiteral("svg"),      QStringLiteral("math"),    QStringLiteral("select"),
    QStringLiteral("frameset"), QStringLiteral("listing")};

// These are written as one token and never put on the stack, so they take no depth and an end tag
// for one matches nothing.
const QStringList kVoid = {QStringLiteral("br"),     QStringLiteral("img"),   QStringLiteral("hr"),
                           QStringLiteral("wbr"),    QStringLiteral("input"), QStringLiteral("meta"),
                           QStringLiteral("link"),   QStringLiteral("area"),  QStringLiteral("base"),
                           QStringLiteral("col"),    QStringLiteral("embed"), QStringLiteral("param"),
                           QStringLiteral("source"), QStringLiteral("track"), QStringLiteral("frame")};

// What one tag may bring: the rest is read past and dropped.
constexpr qsizetype kMaxAttributes = 16;
constexpr qsizetype kMaxAttribute = 2048;

// Marks on one letter beyond this many are dropped (Unicode's stream-safe
// text allows as many): Qt shapes a letter under thousands of them for a
// fifth of a second at every layout.
constexpr int kMostMarks = 30;

// The order counts: Writer::prepare takes the first four as the places a row may stand in, so "tr"
// stays last.
const QStringList kTableParts = {QStringLiteral("table"), QStringLiteral("thead"), QStringLiteral("tbody"),
                                 QStringLiteral("tfoot"), QStringLiteral("tr")};

struct Attribute {
  QString name;
  QString value;
};

// Names are in lower case for the policy lookups; attribute values are still as written, with
// their references undecoded.
struct Tag {
  QString name;
  bool closing = false;
  QList<Attribute> attributes;
  qsizetype end = 0;  // one past '>'
};

bool isAsciiLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Includes ':' and '-', so "o:p" is read as one unknown name and not as an element "o".
bool isNameChar(QChar c) {
  return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

bool isSpace(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A character that may stand in text: no control characters but tab and
// line ends, no half of a surrogate pair.
bool isShowable(const QString &s, qsizetype i) {
  // Asked for each half of a pair on its own: a high half needs its low half next, a low half its
  // high half before, so both pass or neither does.
  const QChar c = s[i];
  if (c.unicode() < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  if (c.unicode() == 0x7F || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) return false;
  if (c.isHighSurrogate()) return i + 1 < s.size() && s[i + 1].isLowSurrogate();
  if (c.isLowSurrogate()) return i > 0 && s[i - 1].isHighSurrogate();
  return true;
}

// The same limits as isShowable, for numeric references, so a character refused as text cannot
// come in as a number.
bool isAllowedCodePoint(uint cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x20) return cp == 9 || cp == 10 || cp == 13;
  return cp != 0x7F && cp != 0xFFFE && cp != 0xFFFF;
}

// Reads the tag that starts at `at` ('<' then a letter, or "</" then a
// letter). False when the input ends inside it: then the rest is dropped.
bool readTag(const QString &s, qsizetype at, Tag *tag) {
  qsizetype i = at + 1;
  if (s[i] == u'/') {
    tag->closing = true;
    ++i;
  }
  const qsizetype nameStart = i;
  while (i < s.size() && isNameChar(s[i])) ++i;
  tag->name = s.mid(nameStart, i - nameStart).toLower();
  // Every way round this loop either moves forward or returns, and only '>' outside a quoted value
  // ends the tag well.
  while (i < s.size()) {
    while (i < s.size() && (isSpace(s[i]) || s[i] == u'/')) ++i;
    if (i >= s.size()) return false;
    if (s[i] == u'>') {
      tag->end = i + 1;
      return true;
    }
    // At least one character is taken, even a stray '=' or quote, or the loop would stand still on
    // it.
    const qsizetype keyStart = i++;
    while (i < s.size() && !isSpace(s[i]) && s[i] != u'=' && s[i] != u'>' && s[i] != u'/') ++i;
    Attribute attribute{s.mid(keyStart, i - keyStart).toLower(), {}};
    // Looks ahead past blanks for '=', so "size = 3" is one attribute. Without '=' the position
    // stays put and the attribute has an empty value.
    qsizetype j = i;
    while (j < s.size() && isSpace(s[j])) ++j;
    if (j < s.size() && s[j] == u'=') {
      i = j + 1;
      while (i < s.size() && isSpace(s[i])) ++i;
      if (i >= s.size()) return false;
      if (s[i] == u'"' || s[i] == u'\'') {
        // A quoted value runs to the same quote, so a '>' inside it does not end the tag.
        const qsizetype close = s.indexOf(s[i], i + 1);
        if (close < 0) return false;
        attribute.value = s.mid(i + 1, close - i - 1);
        i = close + 1;
      } else {
        // Without quotes a blank or '>' ends the value, while '/' belongs to it: href=a/b keeps
        // its slash.
        const qsizetype valueStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != u'>') ++i;
        attribute.value = s.mid(valueStart, i - valueStart);
      }
    }
    // Attributes past the limit are still read, only not stored, so the end of the tag is found
    // correctly.
    if (!tag->closing && tag->attributes.size() < kMaxAttributes) tag->attributes.append(attribute);
  }
  return false;
}

// A character reference at `at` ('&'): its length, and in `reference` what
// to keep (a bad number becomes the replacement character). 0: not one.
qsizetype readEntity(const QString &s, qsizetype at, QString *reference) {
  qsizetype i = at + 1;
  if (i < s.size() && s[i] == u'#') {
    ++i;
    const bool hex = i < s.size() && (s[i] == u'x' || s[i] == u'X');
    if (hex) ++i;
    const qsizetype digitsStart = i;
    // Eight digits fit in 32 bits in either base. A ninth leaves no ';' at this place, and the
    // whole is then not a reference.
    while (i < s.size() && i - digitsStart < 8 &&
           (hex ? isxdigit(s[i].toLatin1()) != 0 : (s[i] >= u'0' && s[i] <= u'9')))
      ++i;
    if (i == digitsStart || i >= s.size() || s[i] != u';') return 0;
    bool ok = false;
    const uint cp = s.mid(digitsStart, i - digitsStart).toUInt(&ok, hex ? 16 : 10);
    *reference = ok && isAllowedCodePoint(cp) ? s.mid(at, i + 1 - at) : QStringLiteral("&#65533;");
    return i + 1 - at;
  }
  const qsizetype nameStart = i;
  while (i < s.size() && i - nameStart < 32 && (isAsciiLetter(s[i]) || (s[i] >= u'0' && s[i] <= u'9'))) ++i;
  // The name is not looked up: "&foo;" is kept as written, while "&foo" without the semicolon
  // leaves a plain '&' for the caller to treat as text.
  if (i == nameStart || !isAsciiLetter(s[nameStart]) || i >= s.size() || s[i] != u';') return 0;
  *reference = s.mid(at, i + 1 - at);
  return i + 1 - at;
}

// Stricter than isShowable alone, since tabs and line ends go too: the result stands in an
// attribute.
QString cleanText(const QString &value, qsizetype limit) {
  QString out;
  for (qsizetype i = 0; i < value.size() && out.size() < limit; ++i)
    if (isShowable(value, i) && value[i].unicode() >= 0x20) out += value[i];
  return out;
}

// Returns the trimmed value in lower case; empty means that the attribute is dropped.
QString matching(const QString &value, const QRegularExpression &pattern) {
  const QString v = value.trimmed();
  return pattern.match(v).hasMatch() ? v.toLower() : QString();
}

// A whole number within low and high, where a percentage may be at most 100 whatever high is:
// "050" becomes "50", while "150%" and "-5" are dropped.
QString number(const QString &value, int low, int high, bool percent) {
  static const QRegularExpression digits(QStringLiteral("^(\\d{1,5})(%?)$"));
  const QRegularExpressionMatch m = digits.match(value.trimmed());
  if (!m.hasMatch() || (!percent && !m.captured(2).isEmpty())) return {};
  const int n = m.captured(1).toInt();
  if (n < low || n > (m.captured(2).isEmpty() ? high : 100)) return {};
  return QString::number(n) + m.captured(2);
}

// A link or picture address: blanks and control characters around it go,
// as a browser drops them; one inside it makes it no address. Then the
// scheme must be allowed; no scheme only where relative addresses are.
QString address(const QString &value, const QStringList &schemes, bool relative) {
  QStringView around(value);
  while (!around.isEmpty() && around.front().unicode() <= 0x20) around = around.mid(1);
  while (!around.isEmpty() && around.back().unicode() <= 0x20) around.chop(1);
  if (around.isEmpty() || !IsCleanAddress(around)) return {};
  const QString v = around.toString();
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
  const QRegularExpressionMatch m = scheme.match(v);
  // The scheme is compared in lower case, but the address is returned in its own spelling.
  if (m.hasMatch()) return schemes.contains(m.captured(1).toLower()) ? v : QString();
  // Anything before a ':' that is not a scheme ("java&colon;" undecoded,
  // "a b:") is refused rather than guessed at.
  static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
  // A colon is fine once a path, query or fragment has begun: "a/b:c" has its slash at 1 and its
  // colon at 3 and passes as relative, while "1a:b" is refused.
  const qsizetype colon = v.indexOf(u':');
  if (colon >= 0) {
    const qsizetype stop = v.indexOf(pathStart);
    if (stop < 0 || colon < stop) return {};
  }
  return relative ? v : QString();
}

// The kept form of one attribute, or the empty text to drop it.
QString attributeValue(const QString &element, const QString &name, const QString &raw,
                       const Policy &policy) {
  static const QRegularExpression fontSize(QStringLiteral("^[+-]?[1-7]$"));
  static const QRegularExpression face(QStringLiteral("^[A-Za-z0-9 ,_-]{1,64}$"));
  static const QRegularExpression align(QStringLiteral("^(left|right|center|justify)$"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression valign(QStringLiteral("^(top|middle|bottom|baseline)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression id(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]{0,31}$"));
  static const QRegularExpression classes(
      QStringLiteral("^[A-Za-z][A-Za-z0-9_-]{0,31}( [A-Za-z][A-Za-z0-9_-]{0,31}){0,3}$"));
  // Measured before decoding; a longer value is dropped whole, never cut short.
  if (raw.size() > kMaxAttribute) return {};
  // Decoded before any check, so that "java&#115;cript:" is judged as "javascript:". The result is
  // plain text again and must be escaped when written, as open() does.
  const QString value = DecodeAttribute(raw);
  if (name == QLatin1String("color") || name == QLatin1String("bgcolor") || name == QLatin1String("text"))
    return ColourValue(value);
  if (name == QLatin1String("size"))
    return fontSize.match(value.trimmed()).hasMatch() ? value.trimmed() : QString();
  if (name == QLatin1String("face"))
    return face.match(value.trimmed()).hasMatch() ? fontfaces::Kept(value) : QString();
  if (name == QLatin1String("href")) return address(value, policy.linkSchemes, policy.relativeLinks);
  // Unlike links, pictures take their schemes from here and not from the policy, and a relative
  // source passes under every policy.
  if (name == QLatin1String("src"))
    return address(value, {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("qrc")}, true);
  // Percentages are for elements other than pictures: width "50%" stays on a cell and is dropped
  // on an img.
  if (name == QLatin1String("width") || name == QLatin1String("height"))
    return number(value, 0, 2000, element != QLatin1String("img"));
  if (name == QLatin1String("border") || name == QLatin1String("cellpadding") ||
      name == QLatin1String("cellspacing"))
    return number(value, 0, 20, false);
  if (name == QLatin1String("colspan") || name == QLatin1String("rowspan"))
    return number(value, 1, 16, false);
  if (name == QLatin1String("align")) return matching(value, align);
  if (name == QLatin1String("valign")) return matching(value, valign);
  // The pattern admits no quote, '&' or '<', so the value reads the same after Escape(), which the
  // matching in applyStyleRules() counts on.
  if (name == QLatin1String("id")) return id.match(value.trimmed()).hasMatch() ? value.trimmed() : QString();
  if (name == QLatin1String("alt")) return cleanText(value, 200);
  if (name == QLatin1String("class")) {
    // One to four names with single blanks between them, as applyStyleRules() splits them at each
    // blank. A fifth name drops the whole attribute.
    const QString names = value.simplified();
    return classes.match(names).hasMatch() ? names : QString();
  }
  if (name == QLatin1String("style")) return SanitizeDeclarations(value);
  // A name without a branch above is dropped even if a policy lists it: a new attribute needs both
  // its policy entry and its check here.
  return {};
}

// Builds the output from calls made in input order. m_stack names the elements opened and not yet
// closed, and closeTo() is what writes their end tags, so the result nests however the input is
// mixed up. Characters gather in m_pending, which must be flushed before another token is
// appended. Nothing may be called after finish(), which moves the fragment out.
class Writer {
 public:
  explicit Writer(const Policy &policy) : m_policy(policy) {}

  // Once this is true Sanitize() stops reading, and finish() still closes the open elements.
  bool full() const { return m_text >= m_policy.maxText; }

  void text(const QString &s, qsizetype i) {
    if (full() || !isShowable(s, i) || inTableStructure()) return;
    const QChar c = s[i];
    // A low half shares the fate of its high half, which was judged with the full code point;
    // dropping only one would leave a broken pair.
    if (c.isLowSurrogate()) {
      if (m_pairDropped) return;
    } else {
      m_pairDropped = tooManyMarks(c.isHighSurrogate() ? QChar::surrogateToUcs4(c, s[i + 1]) : c.unicode());
      if (m_pairDropped) return;
    }
    m_pending += c;
    // A pair counts once.
    if (c.isHighSurrogate()) return;
    // For a pair this is reached at its low half only, so the limit cannot fall between the two
    // halves.
    ++m_text;
    m_tableWork.character();
  }

  void entity(const QString &reference) {
    // References to marks count too: thirty marks followed by "&#768;" lose the reference. The
    // order of the tests matters, as tooManyMarks() changes its count.
    if (full() || inTableStructure() || tooManyMarks(codePointOf(reference))) return;
    flushText();
    m_out.append(Token::entity(reference));
    ++m_text;
    m_tableWork.character();
  }

  // A style sheet: its kept rules go to the elements they select.
  void styleSheet(const QString &css) {
    // Sheets share one allowance: with 32 allowed and 20 held, the next sheet is offered 12. The
    // rules wait for finish(), so a sheet late in the page also reaches elements before it.
    if (m_rules.size() < m_policy.maxStyleRules)
      m_rules += ReadStyleSheet(css, m_policy.maxStyleRules - static_cast<int>(m_rules.size()));
  }

  // Writes a start tag if the policy lists it, a limit does not stop it and it may stand here.
  // When the tag is dropped, its content is still read and kept on its own merits.
  void open(const Tag &tag) {
    const auto allowed = m_policy.elements.constFind(tag.name);
    if (allowed == m_policy.elements.constEnd() || m_elements >= m_policy.maxElements) return;
    const QString &name = tag.name;
    const bool isVoid = kVoid.contains(name);
    // This may close elements even if the tag itself is dropped further down: a second link
    // without an address still ends the first.
    if (!prepare(name)) {
      // Remembered so that the end tag of the refused table does not close the table around it.
      if (name == QLatin1String("table")) ++m_droppedTables;
      return;
    }
    if (!isVoid && m_stack.size() >= m_policy.maxDepth) return;

    QString markup = u'<' + name;
    QStringList seen;
    int columns = 1;
    int rows = 1;
    for (const Attribute &a : tag.attributes) {
      // The first kept value wins. A refused one is not marked as seen, so for size='x' size='3'
      // the 3 is written.
      if (!allowed->contains(a.name) || seen.contains(a.name)) continue;
      const QString value = attributeValue(name, a.name, a.value, m_policy);
      if (value.isEmpty()) continue;
      seen.append(a.name);
      // This exact form, one blank before the name and single quotes around the escaped value, is
      // what applyStyleRules() searches for.
      markup += u' ' + a.name + QStringLiteral("='") + Escape(value) + u'\'';
      if (a.name == QLatin1String("colspan")) columns = value.toInt();
      if (a.name == QLatin1String("rowspan")) rows = value.toInt();
    }
    // A picture without its source, a link without its address: only the
    // content stays.
    if (name == QLatin1String("img") && !seen.contains(QStringLiteral("src"))) return;
    if (name == QLatin1String("a") && !seen.contains(QStringLiteral("href"))) return;
    markup += u'>';
    // Flushed only now that the tag is sure to stay. Over an unlisted tag the text runs on, so
    // "sm<x>ile" becomes one token "smile" and text searches can find it.
    flushText();
    ++m_elements;
    m_tableWork.element(name);
    if (name == QLatin1String("body")) m_bodySeen = true;
    if (isVoid) {
      m_out.append(Token::element(name, markup));
    } else {
      m_out.append(Token::open(name, markup));
      m_stack.append(name);
    }
    if (name == QLatin1String("table")) {
      // Takes the index of the table's own token, so the token must be appended first. Until
      // finish() the list only grows, which keeps the index valid.
      m_tableWork.openTable(m_out.size() - 1);
    } else if (name == QLatin1String("tr")) {
      m_tableWork.row();
    } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
      // Uses the spans as they were written; a missing or refused span counts as 1.
      m_tableWork.cell(columns, rows, m_policy.maxTableWork);
    }
  }

  // Closes the nearest open element of this name and all that is open inside it: "<b><i>x</b></i>"
  // becomes "<b><i>x</i></b>", as the late end tag finds nothing to close and is ignored.
  void close(const QString &name) {
    // Tables inside a refused one are refused and counted as well, so end tags use up the count
    // before they reach a table that was written.
    if (name == QLatin1String("table") && m_droppedTables > 0) {
      --m_droppedTables;
      return;
    }
    // A cell, row or item never closes across the table or list it is in.
    QStringList barriers;
    if (kTableParts.contains(name) || name == QLatin1String("td") || name == QLatin1String("th"))
      barriers = {QStringLiteral("table")};
    if (name == QLatin1String("li")) barriers = {QStringLiteral("ul"), QStringLiteral("ol")};
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k) {
      // Tested before the barriers, or a table, being its own barrier, could never be closed.
      if (m_stack[k] == name) {
        closeTo(k);
        return;
      }
      if (barriers.contains(m_stack[k])) return;
    }
  }

  Fragment finish() {
    // The order counts: this writes the last text and end tags and reports the open tables as
    // closed, so that flatten() sees complete tables.
    closeTo(0);
    m_tableWork.flatten(m_out, m_policy.maxTableWork);
    applyStyleRules();
    return std::move(m_out);
  }

 private:
  // Closes what the element ends or checks where it may stand; false drops it.
  bool prepare(const QString &name) {
    // One body at most, and only outside every other element.
    if (name == QLatin1String("body")) return !m_bodySeen && m_stack.isEmpty();
    if (name == QLatin1String("a")) {
      // Links do not nest: a new one ends the open one, together with everything opened inside it.
      const qsizetype open = m_stack.lastIndexOf(QStringLiteral("a"));
      if (open >= 0) closeTo(open);
      return true;
    }
    if (name == QLatin1String("p")) {
      // Only a paragraph that is innermost ends here; in "<p><b>" a further "<p>" is nested.
      if (!m_stack.isEmpty() && m_stack.last() == QLatin1String("p")) closeTo(m_stack.size() - 1);
      return true;
    }
    if (name == QLatin1String("li")) {
      // An item needs a list around it. Closing down to just above the list ends the item before,
      // while an outer list's item stays open around an inner list.
      const qsizetype list = lastOf({QStringLiteral("ul"), QStringLiteral("ol")});
      if (list < 0) return false;
      closeTo(list + 1);
      return true;
    }
    if (name == QLatin1String("table"))
      return m_droppedTables == 0 && tableDepth() < m_policy.maxTableDepth && !inTableStructure();
    // The rows and cells of a dropped table go with it; their text stays.
    if (m_droppedTables > 0 &&
        (kTableParts.contains(name) || name == QLatin1String("td") || name == QLatin1String("th")))
      return false;
    // A section stands directly in its table. One met while a row or another section is open is
    // dropped, and its rows go on in the section already there.
    if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot"))
      return !m_stack.isEmpty() && m_stack.last() == QLatin1String("table");
    if (name == QLatin1String("tr")) {
      // For the stack table, tbody, tr, td the nearest place is index 1; closing to 2 ends the old
      // cell and row and leaves the section open.
      const qsizetype section = lastOf(kTableParts.mid(0, 4));
      if (section < 0) return false;
      closeTo(section + 1);
      return true;
    }
    if (name == QLatin1String("td") || name == QLatin1String("th")) {
      // Whichever is nearer decides. If a table comes before any row, the cell has no row of its
      // own and is dropped, or it would land in a row of the outer table.
      const qsizetype row = lastOf({QStringLiteral("tr"), QStringLiteral("table")});
      if (row < 0 || m_stack[row] != QLatin1String("tr")) return false;
      closeTo(row + 1);
      return true;
    }
    return true;
  }

  qsizetype lastOf(const QStringList &names) const {
    for (qsizetype k = m_stack.size() - 1; k >= 0; --k)
      if (names.contains(m_stack[k])) return k;
    return -1;
  }

  int tableDepth() const { return static_cast<int>(m_stack.count(QStringLiteral("table"))); }

  // Between a table's tags and its cells, where no text may stand.
  bool inTableStructure() const { return !m_stack.isEmpty() && kTableParts.contains(m_stack.last()); }

  void flushText() {
    if (m_pending.isEmpty()) return;
    m_out.append(Token::text(m_pending));
    m_pending.clear();
  }

  // `index` is how many elements stay open, so 0 closes them all. Pending text goes out first, as
  // it belongs inside the innermost element.
  void closeTo(qsizetype index) {
    flushText();
    while (m_stack.size() > index) {
      const QString name = m_stack.takeLast();
      if (name == QLatin1String("table")) m_tableWork.closeTable();
      m_out.append(Token::close(name));
    }
  }

  // Whether `c` is one mark too many on the letter before it.
  bool tooManyMarks(char32_t c) {
    // Call this once for each character, in order, because it counts. The thirtieth mark in a row
    // is kept and the next one dropped; any other character starts the count again.
    if (!QChar::isMark(c)) {
      m_marks = 0;
      return false;
    }
    return ++m_marks > kMostMarks;
  }

  // Expects a reference readEntity() has accepted. "&#x300;" gives 0x300 from its three middle
  // digits. A named one gives 0, which is no mark and so resets the count of marks.
  static char32_t codePointOf(const QString &reference) {
    if (!reference.startsWith(QLatin1String("&#"))) return 0;
    const bool hex = reference.size() > 2 && (reference[2] == u'x' || reference[2] == u'X');
    return reference.mid(hex ? 3 : 2, reference.size() - (hex ? 4 : 3)).toUInt(nullptr, hex ? 16 : 10);
  }

  // The style sheets' rules written into the style of each element they
  // select, the more specific later, the element's own style last of all.
  void applyStyleRules() {
    if (m_rules.isEmpty()) return;
    // The markup is the writer's own: these attributes quoted so, their
    // values holding nothing that needed escaping.
    static const QRegularExpression attribute(QStringLiteral(" (id|class|style)='([^']*)'"));
    for (Token &token : m_out) {
      // Only elements that the policy lets carry a style can receive one from a sheet.
      if ((token.kind != Token::Kind::Open && token.kind != Token::Kind::Void) ||
          !m_policy.elements.value(token.name).contains(QStringLiteral("style")))
        continue;
      QString id;
      QStringList classes;
      QRegularExpressionMatch style;
      for (auto it = attribute.globalMatch(token.html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == QLatin1String("id")) id = m.captured(2);
        if (m.captured(1) == QLatin1String("class")) classes = m.captured(2).split(u' ');
        // The whole match is kept, as its position is needed to replace the attribute below.
        if (m.captured(1) == QLatin1String("style")) style = m;
      }
      // Points into m_rules, which must not change while this is in use.
      QList<const StyleRule *> chosen;
      for (const StyleRule &rule : std::as_const(m_rules))
        if (rule.selects(token.name, id, classes)) chosen << &rule;
      if (chosen.isEmpty()) continue;
      // Stable, so rules of equal specificity keep the order in which the sheets gave them.
      std::stable_sort(chosen.begin(), chosen.end(), [](const StyleRule *a, const StyleRule *b) {
        return a->specificity < b->specificity;
      });
      QStringList inOrder;
      for (const StyleRule *rule : std::as_const(chosen)) inOrder << rule->declarations;
      inOrder << style.captured(2);
      const QString written = QStringLiteral(" style='") + Escape(MergeDeclarations(inOrder)) + u'\'';
      // The element's own style is replaced where it stands, since it is already merged in;
      // otherwise the new attribute goes just before the final '>'.
      if (style.hasMatch())
        token.html.replace(style.capturedStart(), style.capturedLength(), written);
      else
        token.html.insert(token.html.size() - 1, written);
    }
  }

  // Held by reference, so the policy must outlive the writer.
  const Policy &m_policy;
  Fragment m_out;
  TableWork m_tableWork;
  QList<StyleRule> m_rules;  // of the page's style sheets
  int m_marks = 0;           // marks since the last other character
  bool m_pairDropped = false;
  QStringList m_stack;
  QString m_pending;
  // Characters kept so far, with a surrogate pair or an entity counting as one.
  qsizetype m_text = 0;
  int m_elements = 0;
  bool m_bodySeen = false;
  int m_droppedTables = 0;  // tables dropped and not yet closed
};

struct EndTag {
  qsizetype at;    // where the content ends: its end tag, or the end
  qsizetype past;  // past its end tag, or the end
};

// The end of the content of an element read whole (a script, a style).
EndTag endOfContent(const QString &s, qsizetype from, const QString &name) {
  const QString endTag = QStringLiteral("</") + name;
  qsizetype at = from;
  while ((at = s.indexOf(endTag, at, Qt::CaseInsensitive)) >= 0) {
    const qsizetype after = at + endTag.size();
    // The name must end here: "</styles>" does not close a style element, and the search goes on
    // after it.
    if (after >= s.size() || !isNameChar(s[after])) {
      const qsizetype close = s.indexOf(u'>', after);
      return {at, close < 0 ? s.size() : close + 1};
    }
    at = after;
  }
  // Without an end tag the content runs to the end of the input, so everything left is part of it.
  return {s.size(), s.size()};
}

}  // namespace

// Built at first use and shared from then on, so the reference stays valid for a writer. Style is
// not listed, so a style element goes together with its content.
const Policy &Policy::chat() {
  static const Policy policy = [] {
    Policy p;
    p.elements = {
        {QStringLiteral("b"), {}},
        {QStringLiteral("i"), {}},
        {QStringLiteral("u"), {}},
        {QStringLiteral("br"), {}},
        {QStringLiteral("font"), {QStringLiteral("color"), QStringLiteral("size"), QStringLiteral("face")}},
        {QStringLiteral("a"), {QStringLiteral("href")}}};
    p.linkSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                     QStringLiteral("mailto"), QStringLiteral("tav")};
    return p;
  }();
  return policy;
}

const Policy &Policy::page() {
  static const Policy policy = [] {
    Policy p;
    const QString id = QStringLiteral("id");
    const QString align = QStringLiteral("align");
    const QString style = QStringLiteral("style");
    const QString classes = QStringLiteral("class");
    const QStringList cell = {id,
                              style,
                              classes,
                              QStringLiteral("bgcolor"),
                              QStringLiteral("width"),
                              QStringLiteral("height"),
                              QStringLiteral("colspan"),
                              QStringLiteral("rowspan"),
                              align,
                              QStringLiteral("valign")};
    // Elements not named in this function, such as form controls, lose their tags; text between
    // them stays unless kDroppedWithContent names the element.
    for (const char *name : {"b",   "i",   "u",     "s",     "strike", "em",     "strong",     "small", "big",
                             "sub", "sup", "tt",    "code",  "pre",    "center", "blockquote", "span",  "ul",
                             "ol",  "li",  "thead", "tbody", "tfoot",  "br",     "hr"})
      p.elements.insert(QLatin1String(name), {id, style, classes});
    for (const char *name : {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6"})
      p.elements.insert(QLatin1String(name), {id, align, style, classes});
    p.elements.insert(QStringLiteral("font"), {id, QStringLiteral("color"), QStringLiteral("size"),
                                               QStringLiteral("face"), style, classes});
    p.elements.insert(QStringLiteral("a"), {id, QStringLiteral("href"), style, classes});
    p.elements.insert(QStringLiteral("table"), {id, QStringLiteral("border"), QStringLiteral("cellpadding"),
                                                QStringLiteral("cellspacing"), QStringLiteral("width"),
                                                QStringLiteral("bgcolor"), align, style, classes});
    p.elements.insert(QStringLiteral("tr"),
                      {id, QStringLiteral("bgcolor"), align, QStringLiteral("valign"), style, classes});
    p.elements.insert(QStringLiteral("td"), cell);
    p.elements.insert(QStringLiteral("th"), cell);
    p.elements.insert(QStringLiteral("img"),
                      {id, QStringLiteral("src"), QStringLiteral("alt"), QStringLiteral("width"),
                       QStringLiteral("height"), QStringLiteral("border"), style, classes});
    p.elements.insert(QStringLiteral("body"),
                      {QStringLiteral("bgcolor"), QStringLiteral("text"), style, classes});
    // Its rules, kept as the style attributes' declarations are.
    p.elements.insert(QStringLiteral("style"), {});
    // Taken from chat(), so a scheme added there is accepted in pages too.
    p.linkSchemes = Policy::chat().linkSchemes;
    p.relativeLinks = true;
    p.maxDepth = 32;
    p.maxTableDepth = 4;
    p.maxElements = 4000;
    // Reading ends at this many characters, and whatever markup follows is not looked at.
    p.maxText = 200000;
    p.maxStyleRules = 32;
    p.maxTableWork = 50000;
    return p;
  }();
  return policy;
}

Fragment Sanitize(const QString &s, const Policy &policy) {
  Writer out(policy);
  qsizetype i = 0;
  // Each branch moves `i` forward or leaves the loop, so the scan ends for any input.
  while (i < s.size() && !out.full()) {
    const QChar c = s[i];
    if (c == u'&') {
      QString reference;
      const qsizetype length = readEntity(s, i, &reference);
      if (length > 0) {
        out.entity(reference);
        i += length;
      } else {
        // A lone '&' is ordinary text and is escaped as "&amp;" when written out.
        out.text(s, i++);
      }
      continue;
    }
    if (c != u'<' || i + 1 >= s.size()) {
      out.text(s, i++);
      continue;
    }
    const QChar next = s[i + 1];
    if (QStringView(s).mid(i, 4) == u"<!--") {
      const qsizetype end = s.indexOf(QStringLiteral("-->"), i + 4);
      // A comment that is never closed takes the rest of the input with it.
      i = end < 0 ? s.size() : end + 3;
      continue;
    }
    const bool closing = next == u'/';
    if (next == u'!' || next == u'?' || (closing && (i + 2 >= s.size() || !isAsciiLetter(s[i + 2])))) {
      // Declarations, processing instructions and bogus end tags.
      const qsizetype end = s.indexOf(u'>', i + 1);
      i = end < 0 ? s.size() : end + 1;
      continue;
    }
    // Not a tag, so the '<' stays as text: "<3" and "a < b" are shown as typed.
    if (!closing && !isAsciiLetter(next)) {
      out.text(s, i++);
      continue;
    }
    Tag tag;
    // The input ended inside a tag; the rest is left out, while what came before is kept.
    if (!readTag(s, i, &tag)) break;
    i = tag.end;
    if (tag.closing) {
      out.close(tag.name);
    } else if (tag.name == QLatin1String("plaintext")) {
      // Everything after this tag would be raw text in a browser; none of it is read.
      break;
    } else if (tag.name == QLatin1String("style") && policy.elements.contains(tag.name)) {
      // Must come before the test below, whose list also has "style" and would throw the sheet
      // away.
      const EndTag end = endOfContent(s, i, tag.name);
      out.styleSheet(s.mid(i, end.at - i));
      i = end.past;
    } else if (kDroppedWithContent.contains(tag.name)) {
      // The content is skipped unread, so tags inside it are never seen; it ends at the first
      // matching end tag.
      i = endOfContent(s, i, tag.name).past;
    } else {
      out.open(tag);
    }
  }
  return out.finish();
}

QString SanitizeHtml(const QString &html, const Policy &policy) {
  return Serialize(Sanitize(html, policy), policy.breakAfter);
}

// True if no character could end a quoted attribute, show as blank or hide from the reader. An
// empty address passes here, so address() tests for that itself.
bool IsCleanAddress(QStringView address) {
  for (qsizetype i = 0; i < address.size(); ++i) {
    char32_t c = address[i].unicode();
    // A pair is judged as the one character it stands for; a half on its own fails.
    if (QChar::isHighSurrogate(c) && i + 1 < address.size() && address[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(address[i], address[i + 1]);
      ++i;
    } else if (QChar::isSurrogate(c)) {
      return false;
    }
    if (c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'`') return false;
    if (QChar::isSpace(c) || QChar::isNonCharacter(c)) return false;
    switch (QChar::category(c)) {
      case QChar::Other_Control:
      // Format characters, such as the zero-width space, are invisible and could make an address
      // look like another.
      case QChar::Other_Format:
      case QChar::Separator_Space:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        return false;
      default:
        break;
    }
  }
  return true;
}

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and not '<'.
QString DecodeAttribute(const QString &value) {
  if (!value.contains(u'&')) return value;
  static const QHash<QString, QString> kNamed = {
      {QStringLiteral("amp"), QStringLiteral("&")},     {QStringLiteral("lt"), QStringLiteral("<")},
      {QStringLiteral("gt"), QStringLiteral(">")},      {QStringLiteral("quot"), QStringLiteral("\"")},
      {QStringLiteral("apos"), QStringLiteral("'")},    {QStringLiteral("nbsp"), QString(QChar(0xA0))},
      {QStringLiteral("colon"), QStringLiteral(":")},   {QStringLiteral("tab"), QStringLiteral("\t")},
      {QStringLiteral("newline"), QStringLiteral("\n")}};
  QString out;
  qsizetype i = 0;
  while (i < value.size()) {
    if (value[i] != u'&') {
      out += value[i++];
      continue;
    }
    QString reference;
    const qsizetype length = readEntity(value, i, &reference);
    if (length == 0) {
      out += value[i++];
      continue;
    }
    i += length;
    const QString body = reference.mid(1, reference.size() - 2);
    if (body.startsWith(u'#')) {
      const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
      // readEntity() has already replaced numbers that are not allowed with 65533, so this is a
      // valid code point.
      const uint cp = body.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
      const char32_t c = static_cast<char32_t>(cp);
      out += QString::fromUcs4(&c, 1);
    } else {
      // A name not in the table stays as written, with its '&' and ';'.
      out += kNamed.value(body, reference);
    }
  }
  return out;
}

}  // namespace html
