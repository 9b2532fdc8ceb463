#pragma once

#include "foundation/htmlfragment.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Outside HTML (members, the server, web replies) reduced to what a view
// needs before it reaches Qt: a whitelist of elements and attributes, every
// attribute quoted, links only with allowed schemes, CSS reduced to harmless
// declarations, entities kept as entities, nesting, size and the work of
// laying tables out bounded. Whatever is dropped is dropped silently; the
// text of a dropped element stays, the content of scripts and the like goes
// with them.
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
  // Rules of style sheets kept in all (the policy must allow "style").
  int maxStyleRules = 0;
  // What the page's tables may cost Qt to lay out, in the work of laying
  // out one character: tables past it are shown flattened, their text kept.
  qint64 maxTableWork = 0;

  // Member text in chat lines: b, i, u, br, font colour/size/face and links.
  static const Policy &chat();
  // Pages from the server, the web and members: the notice window, the ads
  // pane, help and news, profiles. Adds paragraphs, lists, headings, tables
  // (nested at most four deep, within the table work), pictures (shown by the
  // view as a placeholder unless they are the program's own), ids (the ads
  // pane reads them), classes, and styles and style sheets of colours, text
  // styles, alignment and sizes.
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
