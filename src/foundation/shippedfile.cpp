#include "foundation/shippedfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

bool WriteShippedFile(const QString &path, const QByteArray &bytes, int *errorNumber, QString *error) {
  const QString partPath = path + QStringLiteral(".part");
  QFile part(partPath);
  const auto fail = [&](QFileDevice::FileError number, const QString &text) {
    if (errorNumber) *errorNumber = static_cast<int>(number);
    if (error) *error = text;
    part.close();
    QFile::remove(partPath);
    return false;
  };
  if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(part.error(), part.errorString());
  if (part.write(bytes) != bytes.size() || !part.flush()) return fail(part.error(), part.errorString());
  part.close();
  // rename() puts the whole file in place at once, replacing any file there.
  if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) != 0)
    return fail(QFileDevice::RenameError, qt_error_string(errno));
  return true;
}
