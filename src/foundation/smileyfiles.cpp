#include "foundation/smileyfiles.h"

#include "foundation/settingsstore.h"
#include "foundation/shippedfile.h"

#include <QFile>

// The pictures live in this static library; make sure its resources are
// linked in. Outside any namespace, as the resource initialiser must be.
static void ensureResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(smiles);
    return true;
  }();
  (void)done;
}

QString Smileys::path(int id) {
  return AppPath(QStringLiteral("smiles/%1.gif").arg(id));
}

QString BuildFileFromResource(const QString &fileName, int resourceId, int *errorNumber, QString *error) {
  ensureResources();
  QFile source(QStringLiteral(":/smiles/%1.gif").arg(resourceId));
  QByteArray bytes;
  if (!source.open(QIODevice::ReadOnly)) {
    if (errorNumber) *errorNumber = static_cast<int>(source.error());
    if (error) *error = QStringLiteral("Resource %1 not found").arg(resourceId);
    return {};
  }
  bytes = source.readAll();
  return WriteShippedFile(fileName, bytes, errorNumber, error) ? fileName : QString();
}

QString BuildFileFromResourceWarning(int errorNumber, const QString &error) {
  return QString::number(errorNumber) + QStringLiteral(":Error in BuildFileFromResource.  Error Message: ") +
         error;
}
