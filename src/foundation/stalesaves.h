#pragma once

#include <QDateTime>
#include <QStringList>

// A save cut short (a crash, a full disk) leaves its temporary file,
// "<name>.XXXXXX", beside the file it was to replace. Start-up removes those
// of the program's own files: the settings, the list files, schemes, smiley
// pictures and sounds, in the data folder and its "schemes", "smiles" and
// "sounds" folders. A file younger than a minute may be a save of another
// copy of the program still at work, and stays.
namespace StaleSaves {

inline constexpr int kMinimumAgeSeconds = 60;

// Removes them under `dataFolder`; returns the paths removed.
QStringList remove(const QString &dataFolder, const QDateTime &now);

}  // namespace StaleSaves
