#pragma once

// Reads HTML that the client made out of outside text and names whatever in
// it could run, load, or lead somewhere outside text must not lead: an
// element or attribute outside the allowed set (script, event handlers,
// styles), a link with another scheme or with one of the client's own link
// ids, a picture from anywhere but the allowed places, markup that does not
// read as tags. It reads the markup on its own, without the sanitiser's
// code, so a fault there shows here. QtCore only: fuzz targets use it too.

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

struct HtmlRules {
  // Allowed elements (lower case), each with the attributes it may carry.
  QHash<QString, QStringList> elements;
  // Schemes an href may have (lower case).
  QStringList linkSchemes;
  // Whether an href without a scheme is allowed.
  bool relativeLinks = false;
  // Beginnings an img src may have, in any case; none: no picture at all.
  QStringList pictureSources;
  // Whether an img src without a scheme is allowed (a page's own pictures).
  bool relativePictures = false;
  // CSS properties a style attribute may set, each to a plain value (words,
  // numbers, colours): nothing in parentheses, no escape, no comment. None:
  // a style is only checked for addresses (the program's own lines).
  QStringList styleProperties;
};

namespace htmlaudit {

// An attribute value with its character references resolved.
inline QString ResolvedReferences(const QString &raw) {
  static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);?"));
  static const QHash<QString, QString> named = {
      {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
      {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
      {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("colon"), QStringLiteral(":")},
      {QStringLiteral("tab"), QStringLiteral("\t")}, {QStringLiteral("newline"), QStringLiteral("\n")},
      {QStringLiteral("nbsp"), QStringLiteral(" ")}};
  QString out;
  qsizetype at = 0;
  auto it = reference.globalMatch(raw);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += raw.mid(at, m.capturedStart() - at);
    const QString body = m.captured(1);
    QString replacement = m.captured(0);
    if (body.startsWith(u'#')) {
      bool ok = false;
      const uint code = body.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                            ? body.mid(2).toUInt(&ok, 16)
                            : body.mid(1).toUInt(&ok, 10);
      if (ok && code <= 0x10FFFF)
        replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    } else if (named.contains(body.toLower())) {
      replacement = named.value(body.toLower());
    }
    out += replacement;
    at = m.capturedEnd();
  }
  out += raw.mid(at);
  return out;
}

// An attribute value as a browser would read it: character references
// resolved, then control characters and blanks dropped (browsers ignore
// them inside a scheme).
inline QString ResolvedValue(const QString &raw) {
  QString kept;
  for (QChar c : ResolvedReferences(raw))
    if (c.unicode() > 0x20 && c.unicode() != 0x7F) kept += c;
  return kept;
}

// A character that could end an address or hide part of it wherever the
// address is shown (a tool tip reads "<img src=...>" in it as a picture):
// markup and quotes, any blank or space, controls and format characters
// such as direction marks, half of a broken pair.
inline bool EndsOrHidesAddress(char32_t c) {
  if (c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'`') return true;
  if (c >= 0xD800 && c <= 0xDFFF) return true;
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x85;
  }
}

// The scheme of an address (lower case), or empty when it has none.
inline QString SchemeOf(const QString &address) {
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
  const QRegularExpressionMatch m = scheme.match(address);
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

}  // namespace htmlaudit

// What is wrong with `html` under `rules`; empty when nothing is.
inline QStringList HtmlProblems(const QString &html, const HtmlRules &rules) {
  using namespace htmlaudit;
  static const QRegularExpression tag(QStringLiteral(
      "\\G<(/?)([A-Za-z][A-Za-z0-9]*)((?:\\s+[A-Za-z][A-Za-z0-9_-]*\\s*=\\s*(?:'[^']*'|\"[^\"]*\"))*)\\s*/"
      "?>"));
  static const QRegularExpression attribute(
      QStringLiteral("([A-Za-z][A-Za-z0-9_-]*)\\s*=\\s*(?:'([^']*)'|\"([^\"]*)\")"));
  QStringList problems;
  const auto problem = [&](const QString &what) {
    if (problems.size() < 20) problems << what;
  };
  qsizetype at = 0;
  while ((at = html.indexOf(u'<', at)) >= 0) {
    const QRegularExpressionMatch m = tag.match(html, at);
    if (!m.hasMatch()) {
      problem(QStringLiteral("markup that is not a tag: ") + html.mid(at, 40));
      ++at;
      continue;
    }
    at = m.capturedEnd();
    const QString name = m.captured(2).toLower();
    if (!rules.elements.contains(name)) {
      problem(QStringLiteral("element ") + name);
      continue;
    }
    if (!m.captured(1).isEmpty()) continue;
    const QStringList allowed = rules.elements.value(name);
    auto attrs = attribute.globalMatch(m.captured(3));
    while (attrs.hasNext()) {
      const QRegularExpressionMatch a = attrs.next();
      const QString key = a.captured(1).toLower();
      const QString value = ResolvedValue(a.captured(2) + a.captured(3));
      if (!allowed.contains(key)) {
        problem(QStringLiteral("attribute %1 of %2").arg(key, name));
        continue;
      }
      if (key == QLatin1String("href") || key == QLatin1String("src")) {
        const QList<uint> address = ResolvedReferences(a.captured(2) + a.captured(3)).toUcs4();
        if (std::any_of(address.begin(), address.end(), [](uint c) { return EndsOrHidesAddress(c); }))
          problem(QStringLiteral("address that could end or hide itself: ") + value.left(80));
      }
      const QString scheme = SchemeOf(value);
      // Without a scheme, a ":" before the path would read as one somewhere.
      static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
      const qsizetype colon = value.indexOf(u':');
      const qsizetype path = value.indexOf(pathStart);
      const bool relative = scheme.isEmpty() && !(colon >= 0 && (path < 0 || colon < path));
      if (key == QLatin1String("href")) {
        if (scheme.isEmpty() ? !rules.relativeLinks || !relative : !rules.linkSchemes.contains(scheme))
          problem(QStringLiteral("link to ") + value.left(80));
      } else if (key == QLatin1String("src")) {
        bool known = rules.relativePictures && relative;
        for (const QString &start : rules.pictureSources)
          known = known || value.startsWith(start, Qt::CaseInsensitive);
        if (!known) problem(QStringLiteral("picture from ") + value.left(80));
      } else if (key == QLatin1String("style")) {
        if (value.contains(QLatin1String("url("), Qt::CaseInsensitive))
          problem(QStringLiteral("style that loads ") + value.left(80));
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9#.%, -]+$"));
        const QStringList declarations = ResolvedReferences(a.captured(2) + a.captured(3)).split(u';');
        for (const QString &declaration : declarations) {
          if (rules.styleProperties.isEmpty() || declaration.trimmed().isEmpty()) continue;
          const QString property = declaration.section(u':', 0, 0).trimmed().toLower();
          const QString setTo = declaration.section(u':', 1).trimmed();
          if (!rules.styleProperties.contains(property) || !plain.match(setTo).hasMatch())
            problem(QStringLiteral("style declaration ") + declaration.left(80));
        }
      }
    }
  }
  return problems;
}
