#pragma once

#include <QByteArray>
#include <QString>

// The visual-styles manifest that a Windows build keeps beside its program
// file (599 bytes). Elsewhere nothing reads it and start-up skips it.
QByteArray ManifestBytes();

enum class ManifestResult {
  Present,  // a file of the right size is there; start-up goes on
  Written,  // the file was (re)written; the program ends and starts anew
  Failed,   // it could not be written
};

// Keeps a 599-byte file as it is; replaces a file of any other size.
ManifestResult WriteManifest(const QString &path);
// "<program folder>/<program name>.exe.MANIFEST".
QString ManifestPath();
