/*
 * Turns one chat line's markup into runs ready for layout, or gives nothing as soon as it meets
 * markup it does not know. ChatLineRuns strips the paragraph and hands the inside to a Reader,
 * which walks it once from left to right. Tags push and pop styles on a stack, while text and
 * decoded references pass through character and put into the last run. A refusal at any depth
 * travels up as false or nullopt, so a half-read line never reaches the caller.
 */
#include "rooms/chatlineruns.h"

#include "rooms/chatline.h"

#include <QHash>

#include <cctype>

namespace {

// The character references the builders and the sanitiser leave in a line
// that this reader knows; any other sends the line to Qt's reader.
const QHash<QString, QChar> kNamed = {{QStringLiteral("amp"), u'&'},   {QStringLiteral("lt"), u'<'},
                                      {QStringLiteral("gt"), u'>'},    {QStringLiteral("quot"), u'"'},
                                      {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), QChar(0xA0)}};

// QChar counts the no-break space as white space, so it is taken out here; otherwise a run of them
// would collapse to a single blank.
bool isHtmlSpace(QChar c) {
  return c.isSpace() && c != QChar(0xA0);
}

class Reader {
 public:
  explicit Reader(const QString &s) : m_s(s) {}

  // The bottom stack entry is the plain style with no name, and it stays there throughout. Stack
  // and runs are not reset, so a reader serves for one read.
  std::optional<QList<ChatRun>> read(qsizetype from, qsizetype to) {
    m_styles.append({{}, ChatRun()});
    qsizetype i = from;
    while (i < to) {
      const QChar c = m_s[i];
      if (c == u'<') {
        const qsizetype end = m_s.indexOf(u'>', i);
        // A raw ">" inside an attribute value ends the tag early; the value then lacks its closing
        // quote and the line is refused.
        if (end < 0 || end >= to || !tag(QStringView(m_s).sliced(i + 1, end - i - 1))) return std::nullopt;
        i = end + 1;
      } else if (c == u'&') {
        const qsizetype end = m_s.indexOf(u';', i);
        // At most eleven characters may stand between "&" and ";", so a stray ampersand is refused
        // instead of swallowing text up to some distant semicolon.
        if (end < 0 || end >= to || end - i > 12) return std::nullopt;
        const std::optional<QString> decoded = entity(QStringView(m_s).sliced(i + 1, end - i - 1));
        if (!decoded) return std::nullopt;
        // Decoded characters go in as text, so "&lt;" cannot open a tag, and "&#32;" collapses
        // like a typed blank.
        for (QChar d : *decoded) character(d);
        i = end + 1;
      } else {
        character(c);
        ++i;
      }
    }
    // More than the bottom entry left means an element was never closed.
    if (m_styles.size() != 1) return std::nullopt;
    return m_runs;
  }

 private:
  // Views into the line, which outlives the reader: a line has a dozen
  // tags, and is read whenever it is shown.
  struct Open {
    QStringView name;
    ChatRun style;
  };
  using Attributes = QList<QPair<QStringView, QString>>;

  // Attributes as the builders and the sanitiser write them: name='value'.
  static std::optional<Attributes> attributes(QStringView s) {
    Attributes out;
    qsizetype i = 0;
    while (i < s.size()) {
      if (s[i] == u' ') {
        ++i;
        continue;
      }
      // For size='+1' the equals sign is at 4 and the closing quote at 8: the name is the first
      // four characters, the value the two from 6, and reading goes on at 9.
      const qsizetype eq = s.indexOf(QStringLiteral("='"), i);
      if (eq < 0) return std::nullopt;
      const qsizetype close = s.indexOf(u'\'', eq + 2);
      if (close < 0) return std::nullopt;
      // The value is decoded only after its closing quote was found, so a quote written as a
      // reference does not end it.
      std::optional<QString> value = decodeAll(s.sliced(eq + 2, close - eq - 2));
      if (!value) return std::nullopt;
      out.append({s.sliced(i, eq - i), *value});
      i = close + 1;
    }
    return out;
  }

  // Takes what stands between "&" and ";". "#65" and "#x41" both give "A"; names are matched with
  // their letter case.
  static std::optional<QString> entity(QStringView name) {
    if (name.startsWith(u'#')) {
      bool ok = false;
      const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
      const uint cp = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
      // Zero, surrogates and numbers beyond the Unicode range are no characters. A code point
      // above 0xFFFF comes back as two QChars.
      if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
      const char32_t c = static_cast<char32_t>(cp);
      return QString::fromUcs4(&c, 1);
    }
    const auto found = kNamed.constFind(name.toString());
    if (found == kNamed.constEnd()) return std::nullopt;
    return QString(*found);
  }

  // Unlike character, this keeps white space as it stands, since attribute values are not
  // collapsed.
  static std::optional<QString> decodeAll(QStringView value) {
    if (!value.contains(u'&')) return value.toString();
    QString out;
    qsizetype i = 0;
    while (i < value.size()) {
      if (value[i] != u'&') {
        out += value[i++];
        continue;
      }
      const qsizetype end = value.indexOf(u';', i);
      if (end < 0) return std::nullopt;
      const std::optional<QString> decoded = entity(value.sliced(i + 1, end - i - 1));
      if (!decoded) return std::nullopt;
      out += *decoded;
      i = end + 1;
    }
    return out;
  }

  // Reads a tag without its angle brackets; false refuses the whole line. Styles that open an
  // element are pushed here, while br and img push nothing and so take no closing tag.
  bool tag(QStringView body) {
    if (body.startsWith(u'/')) {
      const QStringView name = body.sliced(1);
      // Only the innermost element can be closed, so "<b><i></b>" is refused. The size check keeps
      // the bottom entry from being popped.
      if (m_styles.size() < 2 || m_styles.last().name != name) return false;
      m_styles.removeLast();
      m_styleChanged = true;
      return true;
    }
    const qsizetype space = body.indexOf(u' ');
    const QStringView name = body.first(space < 0 ? body.size() : space);
    const std::optional<Attributes> attrs = attributes(space < 0 ? QStringView() : body.sliced(space + 1));
    if (!attrs) return false;
    // Starting from a copy of the enclosing style makes nested elements add up, and popping the
    // entry later restores the outer style.
    ChatRun style = m_styles.last().style;
    if (name == QLatin1String("br") && attrs->isEmpty()) {
      // The separator goes straight to put, because character would take it for white space and
      // turn it into a blank or drop it.
      put(QChar(QChar::LineSeparator));
      m_removeSpace = true;
      return true;
    }
    if (name == QLatin1String("img")) return image(style, *attrs);
    if (name == QLatin1String("b") || name == QLatin1String("i") || name == QLatin1String("u")) {
      if (!attrs->isEmpty()) return false;
      (name == QLatin1String("b")   ? style.bold
       : name == QLatin1String("i") ? style.italic
                                    : style.underline) = true;
    } else if (name == QLatin1String("font")) {
      for (const auto &[key, value] : *attrs)
        if (!font(style, key, value)) return false;
    } else if (name == QLatin1String("a")) {
      bool hasHref = false;
      for (const auto &[key, value] : *attrs) {
        if (key == QLatin1String("href") && !value.isEmpty()) {
          style.href = value;
          hasHref = true;
        } else if (key != QLatin1String("target")) {
          return false;
        }
      }
      if (!hasHref) return false;
      // The link's look replaces any colour set outside it; a font colour inside the link takes
      // over again, as font switches linkColour off.
      style.underline = true;
      style.linkColour = true;
      style.colour.clear();
    } else {
      return false;
    }
    m_styles.append({name, style});
    m_styleChanged = true;
    return true;
  }

  static bool font(ChatRun &style, QStringView key, const QString &value) {
    if (key == QLatin1String("face")) {
      style.families.clear();
      for (const QString &family : value.split(u',')) style.families.append(family.trimmed());
      return true;
    }
    if (key == QLatin1String("size")) {
      bool ok = false;
      int n = value.toInt(&ok);
      if (!ok) return false;
      // A signed size is relative to 3: "+1" becomes 4 and is stored as 1, the same as a plain
      // "4", while "-1" is stored as -1.
      if (value.startsWith(u'+') || value.startsWith(u'-')) n += 3;
      style.sizeSet = true;
      style.sizeAdjustment = n - 3;
      return true;
    }
    if (key == QLatin1String("color")) {
      bool hex = value.size() == 6;
      for (QChar c : value) hex = hex && isxdigit(c.toLatin1());
      // Six hex digits without a hash, such as "ff0000", get one; a name such as "red" stays as
      // written.
      style.colour = hex ? u'#' + value : value;
      style.linkColour = false;
      return !value.isEmpty();
    }
    return false;
  }

  // The run starts from the current style, so a picture inside a link keeps its href. A border is
  // accepted but not kept.
  bool image(const ChatRun &style, const Attributes &attrs) {
    ChatRun run = style;
    for (const auto &[key, value] : attrs) {
      bool ok = true;
      if (key == QLatin1String("src"))
        run.image = value;
      else if (key == QLatin1String("width"))
        run.imageWidth = value.toInt(&ok);
      else if (key == QLatin1String("height"))
        run.imageHeight = value.toInt(&ok);
      else if (key != QLatin1String("border"))
        return false;
      if (!ok) return false;
    }
    // A non-empty image is what marks a run as a picture, so one without an address cannot be
    // stored.
    if (run.image.isEmpty()) return false;
    m_runs.append(run);
    // A picture counts as content, so one blank after it is kept.
    m_removeSpace = false;
    return true;
  }

  // One character of text, white space collapsed: none at the start of the
  // paragraph or after a line break, one for any run of them.
  void character(QChar c) {
    // The flag is not tied to a style, so blanks on both sides of a tag also collapse: "a <b>
    // b</b>" keeps only the first, in the outer style.
    if (isHtmlSpace(c)) {
      if (m_removeSpace) return;
      m_removeSpace = true;
      c = u' ';
    } else {
      m_removeSpace = false;
    }
    put(c);
  }

  // The styles are compared only when a tag may have changed the style:
  // this runs for every character.
  void put(QChar c) {
    const ChatRun &style = m_styles.last().style;
    // Text never joins a picture's run, and sameStyle does not compare images, hence the separate
    // test. An empty element leaves the style as it was, so "a<b></b>b" stays one run.
    if (m_runs.isEmpty() || !m_runs.last().image.isEmpty() ||
        (m_styleChanged && !m_runs.last().sameStyle(style)))
      m_runs.append(style);
    m_styleChanged = false;
    m_runs.last().text += c;
  }

  const QString &m_s;
  QList<Open> m_styles;
  QList<ChatRun> m_runs;
  bool m_removeSpace = true;
  bool m_styleChanged = true;
};

}  // namespace

// The opening and closing paragraph tags must match exactly. An empty paragraph gives an empty
// list, which is not the same as nothing.
std::optional<QList<ChatRun>> ChatLineRuns(const QString &line) {
  static const QString kEnd = QStringLiteral("</p>");
  if (!line.startsWith(ChatLineParagraph) || !line.endsWith(kEnd)) return std::nullopt;
  return Reader(line).read(ChatLineParagraph.size(), line.size() - kEnd.size());
}
