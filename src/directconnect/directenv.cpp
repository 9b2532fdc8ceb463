/*
 * Merges the link's settings from the settings window's values and the settings store.
 */
#include "directconnect/directenv.h"

#include "foundation/chatsettings.h"
#include "foundation/settingsstore.h"

#include <algorithm>

LinkOptions linkOptionsFrom(const ChatSettings &settings) {
  LinkOptions o;
  o.lowerRange = settings.lower_range;
  o.upperRange = settings.upper_range;
  o.autoAccept = settings.autoaccept == 1;
  bool ok = false;
  // An entry that is no number, zero or negative keeps the default 2048 MB; 5000 is cut to 4096.
  const qint64 mb = SettingsStore::read(QStringLiteral("General"), QString::fromLatin1(kMaxReceiveKey))
                        .trimmed()
                        .toLongLong(&ok);
  // A frame's length field cannot say more than 4 GiB anyway.
  if (ok && mb > 0) o.maxReceiveBytes = std::min(mb, qint64(4096)) * 1024 * 1024;
  return o;
}
