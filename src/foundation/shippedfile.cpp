#include "foundation/shippedfile.h"

#include "foundation/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

bool WriteShippedFile(const QString &path, const QByteArray &bytes, int *errorNumber, QString *error) {
  const QDir folder = QFileInfo(path).absoluteDir();
  QFile part;
  const auto fail = [&](QFileDevice::FileError number, const QString &text) {
    if (errorNumber) *errorNumber = static_cast<int>(number);
    if (error) *error = text;
    part.close();
    if (!part.fileName().isEmpty()) QFile::remove(part.fileName());
    return false;
  };
  // A temporary file of the program's own name: one a stopped program left
  // is removed at the next start.
  for (int tries = 0; tries < 100 && !part.isOpen(); ++tries) {
    part.setFileName(folder.filePath(TempFiles::newName()));
    if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    if (!part.exists()) {
      const QFileDevice::FileError number = part.error();
      const QString text = part.errorString();
      part.setFileName(QString());
      return fail(number, text);
    }
  }
  if (!part.isOpen()) {
    part.setFileName(QString());
    return fail(QFileDevice::OpenError, qt_error_string(EEXIST));
  }
  if (part.write(bytes) != bytes.size() || !part.flush()) return fail(part.error(), part.errorString());
  part.close();
  // rename() puts the whole file in place at once, replacing any file there.
  if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return fail(QFileDevice::RenameError, qt_error_string(errno));
  return true;
}
