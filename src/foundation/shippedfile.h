#pragma once

#include <QByteArray>
#include <QString>

// Writes a file the program carries and writes again whenever it is missing
// (smiley pictures, default sounds) whole or not at all: a part file renamed
// into place, so a stopped program leaves no part-written file under the
// real name (the part file carries the program's temporary name, see
// TempFiles). Unlike QSaveFile it does not wait for the disk to confirm each
// file; a first start writes some sixty of them before the login window.
// On failure returns false with QFileDevice's error number and text.
bool WriteShippedFile(const QString &path, const QByteArray &bytes, int *errorNumber = nullptr,
                      QString *error = nullptr);
