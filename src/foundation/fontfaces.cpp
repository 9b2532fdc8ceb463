#include "foundation/fontfaces.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

namespace fontfaces {

namespace {

struct Faces {
  QMutex mutex;
  std::function<QStringList()> ask;
  bool asked = false;
  QSet<QString> machine;   // lower case, without a foundry
  QSet<QString> admitted;  // of the machine's, those kept so far
  QSet<QString> common;    // lower case
};

Faces &faces() {
  static Faces f;
  return f;
}

// "Noto Sans [GOOG]" is the family "Noto Sans" of one foundry.
QString withoutFoundry(const QString &family) {
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
  QString out = family;
  out.remove(foundry);
  return out.trimmed().toLower();
}

}  // namespace

const QStringList &CommonFaces() {
  static const QStringList kCommon = {
      QStringLiteral("Arial"),        QStringLiteral("Arial Black"), QStringLiteral("Comic Sans MS"),
      QStringLiteral("Courier"),      QStringLiteral("Courier New"), QStringLiteral("Georgia"),
      QStringLiteral("Helvetica"),    QStringLiteral("Impact"),      QStringLiteral("Lucida Console"),
      QStringLiteral("Tahoma"),       QStringLiteral("Times"),       QStringLiteral("Times New Roman"),
      QStringLiteral("Trebuchet MS"), QStringLiteral("Verdana"),     QStringLiteral("serif"),
      QStringLiteral("sans-serif"),   QStringLiteral("monospace")};
  return kCommon;
}

void SetMachineFamilies(std::function<QStringList()> families) {
  Faces &f = faces();
  const QMutexLocker lock(&f.mutex);
  f.ask = std::move(families);
  f.asked = false;
  f.machine.clear();
  f.admitted.clear();
}

QString Kept(const QString &value) {
  Faces &f = faces();
  const QMutexLocker lock(&f.mutex);
  if (f.common.isEmpty())
    for (const QString &face : CommonFaces()) f.common.insert(face.toLower());
  if (!f.asked) {
    f.asked = true;
    if (f.ask)
      for (const QString &family : f.ask()) f.machine.insert(withoutFoundry(family));
  }
  QStringList kept;
  for (const QString &part : value.split(u',')) {
    const QString family = part.trimmed();
    const QString key = family.toLower();
    if (key.isEmpty()) continue;
    bool keep = f.common.contains(key) || f.admitted.contains(key);
    if (!keep && f.machine.contains(key) && f.admitted.size() < kMostMachineFaces) {
      f.admitted.insert(key);
      keep = true;
    }
    if (keep && !kept.contains(family, Qt::CaseInsensitive)) kept.append(family);
  }
  return kept.join(QStringLiteral(", "));
}

}  // namespace fontfaces
