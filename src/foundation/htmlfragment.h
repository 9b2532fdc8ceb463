#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <limits>

// HTML held as a list of tokens, so that passes over its text (smileys, link
// words, line breaks) see the text nodes only: never a tag, an attribute or
// an entity.
namespace html {

struct Token {
  enum class Kind {
    Text,    // characters, not escaped; escaped when written out
    Entity,  // a character reference as written ("&lt;", "&#39;")
    Open,    // a start tag, written out whole
    Close,   // an end tag
    Void,    // an element without content (br, img)
  };
  Kind kind = Kind::Text;
  QString name;  // element name in lower case (tags only)
  QString html;  // Text: the characters; any other kind: its markup

  static Token text(const QString &chars) { return {Kind::Text, {}, chars}; }
  static Token entity(const QString &reference) { return {Kind::Entity, {}, reference}; }
  static Token open(const QString &name, const QString &markup) { return {Kind::Open, name, markup}; }
  static Token close(const QString &name) { return {Kind::Close, name, QStringLiteral("</") + name + u'>'}; }
  static Token element(const QString &name, const QString &markup) { return {Kind::Void, name, markup}; }
  bool isText() const { return kind == Kind::Text; }
  bool isTextOrEntity() const { return kind == Kind::Text || kind == Kind::Entity; }
  bool operator==(const Token &) const = default;
};

using Fragment = QList<Token>;

// Text for a text node or a quoted attribute value: & < > ' and " escaped.
QString Escape(QStringView text);

// The fragment as HTML. With `breakAfter` > 0, a run of more than that many
// characters without a blank gets a zero-width space after every
// `breakAfter` characters, so the view can wrap a long word.
QString Serialize(const Fragment &fragment, int breakAfter = 0);

// The characters a run of text and entity tokens stands for in a search:
// text as it is, entities as written.
QString PlainText(const Fragment &run);

// Replaces every maximal run of text and entity tokens by what `map` makes
// of it. Runs inside an element named in `skipInside` are left alone.
void MapTextRuns(Fragment &fragment, const std::function<Fragment(const Fragment &run)> &map,
                 const QStringList &skipInside = {});

// Every occurrence of `needle` inside the text tokens (never across an
// entity or a tag) replaced by `replacement`.
void ReplaceInText(Fragment &fragment, const QString &needle, const Fragment &replacement);

struct Replacement {
  QString needle;
  Fragment replacement;
};
// The same for several needles, as if each were replaced in turn in the
// order given, but only the first `limit` occurrences in the order they are
// read: the rest stay text. Returns how many were replaced.
qsizetype ReplaceInText(Fragment &fragment, const QList<Replacement> &replacements,
                        qsizetype limit = std::numeric_limits<qsizetype>::max());

}  // namespace html
