#pragma once

#include "foundation/htmlfragment.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Outside HTML (members, the server, web replies) reduced to what a view
// needs before it reaches Qt: a whitelist of elements and attributes, every
// attribute quoted, links only with allowed schemes, entities kept as
// entities, nesting and size bounded. Whatever is dropped is dropped
// silently; the text of a dropped element stays, the content of scripts,
// styles and the like goes with them.
namespace html {

struct Policy {
  // Allowed elements, each with the attributes it may keep.
  QHash<QString, QStringList> elements;
  // Link schemes an href may carry (lower case).
  QStringList linkSchemes;
  // Whether an href without a scheme (a page's relative link) is kept.
  bool relativeLinks = false;
  // Open elements at any point; deeper tags are dropped, their text kept.
  int maxDepth = 8;
  // Tables inside tables; each level doubles Qt's layout time.
  int maxTableDepth = 0;
  // Elements kept in all; later tags are dropped, their text kept.
  int maxElements = 200;
  // Characters of text kept (an entity counts as one); the rest is cut.
  qsizetype maxText = 8192;
  // A word longer than this gets break opportunities when written out.
  int breakAfter = 40;

  // Member text in chat lines: b, i, u, br, font colour/size/face and links.
  static const Policy &chat();
  // Pages from the server or the web: the notice window, the ads pane, help
  // and news. Adds paragraphs, lists, headings, tables (nested at most four
  // deep), pictures (shown by the view as a placeholder unless they are the
  // program's own) and ids (the ads pane reads them).
  static const Policy &page();
};

// The sanitised HTML as tokens, every element closed.
Fragment Sanitize(const QString &html, const Policy &policy);
// The same written out, long words breakable.
QString SanitizeHtml(const QString &html, const Policy &policy);

// Whether an address, its character references resolved, may become a link
// or a picture's source: false when it holds a character that could end it
// or hide part of it wherever it is shown (< > quotes, white space, any
// Unicode space, control or format character, a broken surrogate pair).
bool IsCleanAddress(QStringView address);

// An attribute value with its character references resolved (the ones a
// browser would resolve there: numeric ones and the common named ones).
QString DecodeAttribute(const QString &value);

}  // namespace html
