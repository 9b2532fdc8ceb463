#pragma once

#include "foundation/colorscheme.h"

#include <QString>
#include <QStringList>

#include <optional>

// The named colour schemes: one ".tvq" file each in the data folder's
// "schemes".
namespace SchemeFiles {

QString folder();
// "<folder>/<name>.tvq".
QString pathOf(const QString &name);
// A name that stays inside the folder and makes a visible file: not empty, no
// path separator, not starting with ".".
bool isUsableName(const QString &name);
// The file names ("x.tvq") in the folder, sorted; none when it is missing.
QStringList list();
// The scheme's name from its file name: without the last four characters
// when the name holds ".", else the whole name.
QString nameOfFile(const QString &fileName);

enum class LoadResult { Loaded, Missing, Improper };
// Reads `fileName` of the folder; `scheme` is set only when Loaded.
LoadResult load(const QString &fileName, ColorScheme *scheme);
// Writes the scheme under `name`, creating the folder; an existing file is
// replaced in one step, so a failed save leaves it as it was.
bool save(const QString &name, const ColorScheme &scheme, QString *error);
// Deletes `fileName` of the folder; false with `error` set when it could not.
bool remove(const QString &fileName, QString *error);

}  // namespace SchemeFiles
