#pragma once

#include <QDateTime>
#include <QStringList>

// A write cut short (a crash, a kill, a full disk) leaves its temporary
// file beside the file it was to make: every temporary file the program
// makes carries the program's own mark (TempFiles), and start-up removes
// the marked files, and only those, in every folder the program writes to.
// A settings lock file whose program has ended goes too. A file younger
// than a minute may belong to another copy of the program still at work,
// and stays, as does one another copy still writes into (it holds the
// file's lock).
namespace StaleSaves {

inline constexpr int kMinimumAgeSeconds = 60;

// The folders the program writes to: the data folder and its "schemes",
// "smiles", "sounds" and "downloaded" folders (wherever a link the member
// made takes them), the folder of the settings file (the per-user
// configuration folder without TAVEMO_HOME), the start-up entry's, and the
// folders noted with noteFolder.
QStringList folders();

// Remembers a folder of the member's that the program is about to write a
// temporary file in (a copy saved there), in "copyfolders.dat" in the data
// folder: the start-ups look there too until it holds no marked file. The
// program's own folders need no note. Called on the worker thread that
// copies, one note at a time. False, with the reason in `error`, when the
// note could not be written (a full data folder): no temporary file may be
// made there then, as no start would remove it.
bool noteFolder(const QString &folder, QString *error = nullptr);

// Removes the marked files in `folders` (not in their subfolders) that are
// at least the minimum age at `now`, and the settings' lock file when no
// running program holds it; returns the paths removed.
QStringList remove(const QStringList &folders, const QDateTime &now);

// remove(folders(), now), then forgets each noted folder that is gone or
// holds no marked file any more: what start-up runs, before anything else
// reads or writes a file.
QStringList removeLeftovers(const QDateTime &now);

}  // namespace StaleSaves
