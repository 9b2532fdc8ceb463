#include "foundation/updatenotice.h"

#include "foundation/settingsstore.h"

namespace {
const QString kSection = QStringLiteral("General");
}

namespace UpdateNotice {

QString NagKey(const QString &version) {
  // A slash would make the settings store open a sub-group; keep one flat key.
  // Version texts without %, / or \ are used exactly.
  QString safe = version;
  safe.replace(QLatin1Char('%'), QLatin1String("%25"));
  safe.replace(QLatin1Char('/'), QLatin1String("%2F"));
  safe.replace(QLatin1Char('\\'), QLatin1String("%5C"));
  return QStringLiteral("nag-") + safe;
}

bool NoticeWanted(const QString &version) {
  bool ok = false;
  const double value =
      SettingsStore::read(kSection, NagKey(version), QStringLiteral("0")).trimmed().toDouble(&ok);
  return !ok || value == 0;
}

bool WriteNag(const QString &version, bool leaveMeAlone) {
  return SettingsStore::write(kSection, NagKey(version),
                              leaveMeAlone ? QStringLiteral("1") : QStringLiteral("0"));
}

QString InstallerPath() {
  return AppPath(QStringLiteral("tavemo_install.exe"));
}

}  // namespace UpdateNotice
