#pragma once

#include <QString>

// The run-at-start entry: a per-user XDG autostart file "tavemo.desktop" that
// starts this program (with its data folder, when TAVEMO_HOME chose one).
QString AutostartEntryPath();
// The entry's text for a program file and a data folder (empty: none set);
// the empty text when a path cannot be written into a desktop entry.
QString AutostartEntryText(const QString &program, const QString &home);
// Neither reports a failure; the caller's error log gets an entry instead.
bool AddRunEntry(QString *error = nullptr);
bool RemoveRunEntry(QString *error = nullptr);
