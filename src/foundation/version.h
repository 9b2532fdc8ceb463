#pragma once

#include <QString>

// The program's own version, "major.minor.revision" with no leading zeros.
inline QString ClientVersionText() {
  return QStringLiteral("%1.%2.%3").arg(TAVEMO_VERSION_MAJOR).arg(TAVEMO_VERSION_MINOR).arg(TAVEMO_VERSION_PATCH);
}
