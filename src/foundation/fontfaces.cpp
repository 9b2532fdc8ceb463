#include "foundation/fontfaces.h"

#include <QHash>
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
  // Each by its lower case, to the one spelling written for it: Qt makes a
  // family of every spelling it meets.
  QHash<QString, QString> machine;  // without a foundry
  QSet<QString> admitted;           // of the machine's, those kept so far
  QHash<QString, QString> common;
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
  return out.trimmed();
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
    for (const QString &face : CommonFaces()) f.common.insert(face.toLower(), face);
  if (!f.asked) {
    f.asked = true;
    if (f.ask)
      for (const QString &family : f.ask()) {
        const QString name = withoutFoundry(family);
        if (!name.isEmpty() && !f.machine.contains(name.toLower())) f.machine.insert(name.toLower(), name);
      }
  }
  // Qt shows the first face of a list that the machine has, and only when
  // it has none of them what its font configuration stands in for the
  // first: that one face alone shows the same, and each list written as one
  // face keeps the families Qt meets to the faces kept.
  QString standIn;
  for (const QString &part : value.split(u',')) {
    const QString key = part.trimmed().toLower();
    const auto common = f.common.constFind(key);
    const auto machine = f.machine.constFind(key);
    if (machine != f.machine.cend()) {
      if (common != f.common.cend()) return *common;
      if (f.admitted.contains(key)) return *machine;
      if (f.admitted.size() < kMostMachineFaces) {
        f.admitted.insert(key);
        return *machine;
      }
    } else if (common != f.common.cend() && standIn.isEmpty()) {
      standIn = *common;
    }
  }
  return standIn;
}

}  // namespace fontfaces
