#pragma once

#include <QString>
#include <QStringView>

// Every temporary file the program makes, in whatever folder, carries one
// mark at the start of its name: a dot (hidden), the program's name and a
// fixed word, ".tavemo-temp-", then six letters or digits that make it
// unique. Start-up removes only names with that mark as left-overs, so no
// file the member named ("settings.ini.backup", "smiles/1.gif.origin") is
// ever taken for one.
namespace TempFiles {

inline constexpr char kMark[] = ".tavemo-temp-";

// A new name: the mark and six random letters or digits.
QString newName();

// Whether `name` is one of them: the mark and six letters or digits, alone
// or followed by a dot and what a library adds to the name of a file it
// writes (QSettings its ".lock" and its own temporary file).
bool isTempName(QStringView name);

}  // namespace TempFiles
