#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The CSS of outside pages (style attributes and style sheets) reduced to
// what costs nothing and loads nothing: colours and background colours,
// bold, italic, underline and the like, alignment, font sizes within
// bounds and the kept font faces. Each declaration is read whole against
// the shape its property allows and written anew; anything else (addresses,
// expressions, positions, sizes of boxes, escapes, at-rules) goes. A style
// sheet's rules are read for the sanitiser to write into the elements they
// select: Qt matches each rule against each element, a few dozen rules on a
// page of a few thousand elements cost it seconds.
namespace html {

// The kept declarations of a style attribute, written anew
// ("color: #FF0000; font-weight: bold"); empty when none is kept.
QString SanitizeDeclarations(QStringView css);

// One rule of a style sheet for one selector: a kind of element, classes,
// an id, or a kind with classes or an id ("a:link" selects links).
struct StyleRule {
  QString element;  // lower case; empty for any
  QString id;
  QStringList classes;
  int specificity = 0;   // as CSS orders rules: ids, then classes, then kinds
  QString declarations;  // as SanitizeDeclarations writes them

  bool selects(const QString &name, const QString &elementId, const QStringList &elementClasses) const;
};

// The rules of a style sheet whose selectors are each one such compound and
// that keep a declaration, at most `mostRules` (one for each selector).
// Others (descendants, other pseudo-classes, at-rules) are dropped.
QList<StyleRule> ReadStyleSheet(QStringView css, int mostRules);

// Declarations as SanitizeDeclarations writes them, joined in order, a later
// one of a property taking the place of an earlier one.
QString MergeDeclarations(const QStringList &inOrder);

// A colour as an attribute or CSS may give it (#RRGGBB, #RGB, RRGGBB, a
// name, rgb(r, g, b)): "#RRGGBB" or the name in lower case; empty when it is
// none.
QString ColourValue(const QString &value);

}  // namespace html
