/*
 * Trims a port setting, then reads it through its Windows-1252 bytes.
 */
#include "directconnect/portrange.h"

#include "connection/wirefields.h"
#include "foundation/cp1252.h"

std::optional<qint64> rangeBound(const QString &setting) {
  return wire::toWholeFloor(cp1252::toWire(setting.trimmed()));
}
