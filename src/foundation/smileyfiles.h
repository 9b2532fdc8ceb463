#pragma once

#include <QString>

// The smiley pictures: ids 101 to 153, smiley code ";n" showing picture
// 100 + n. The program carries them and writes the missing ones to "smiles".
namespace Smileys {
constexpr int kFirstId = 101;
constexpr int kLastId = 153;

// "<data folder>/smiles/<id>.gif".
QString path(int id);
}  // namespace Smileys

// Writes the carried picture `resourceId` to `fileName`, whole or not at all.
// Returns `fileName`, or the empty text with `errorNumber` and `error` set.
QString BuildFileFromResource(const QString &fileName, int resourceId, int *errorNumber, QString *error);
// The warning shown when that fails.
QString BuildFileFromResourceWarning(int errorNumber, const QString &error);
