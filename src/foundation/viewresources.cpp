/*
 * Decides which addresses a view may load: built-in resources and the smiley pictures in the data
 * folder. Any other address gives an empty ViewResource.
 */
#include "foundation/viewresources.h"

#include "foundation/smileyfiles.h"

#include <QDir>
#include <QRegularExpression>

ViewResource ViewResource::find(const QUrl &name) {
  if (name.scheme() == QLatin1String("qrc")) {
    const QString path = QDir::cleanPath(name.path());
    // "qrc:/a/../b.png" becomes ":/b.png", the form QFile opens.
    if (path.startsWith(u'/')) return {Source::Resource, u':' + path};
    return {};
  }
  if (name.scheme().isEmpty() && name.path().startsWith(QLatin1String(":/")))
    return {Source::Resource, QDir::cleanPath(name.path())};
  if (!name.isLocalFile() || !name.host().isEmpty()) return {};
  const QString path = QDir::cleanPath(name.toLocalFile());
  static const QRegularExpression smiley(QStringLiteral("^(\\d{3})\\.gif$"));
  const QRegularExpressionMatch m = smiley.match(path.section(u'/', -1));
  if (!m.hasMatch()) return {};
  const int id = m.captured(1).toInt();
  if (id < Smileys::kFirstId || id > Smileys::kLastId) return {};
  // The name alone is not enough: a "101.gif" in another folder is refused. Both sides are
  // cleaned, so ".." or doubled slashes do not upset the comparison.
  if (path != QDir::cleanPath(Smileys::path(id))) return {};
  return {Source::SmileyFile, path};
}
