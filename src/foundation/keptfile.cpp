/*
 * Gives a file a second name with link() and removes that name when the last shared owner goes.
 */
#include "foundation/keptfile.h"

#include "foundation/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

std::shared_ptr<const KeptFile> KeptFile::keep(const QString &path) {
  const QByteArray from = QFile::encodeName(path);
  const QDir folder = QFileInfo(path).absoluteDir();
  // A name taken meanwhile is tried again under another.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const QString kept = folder.filePath(TempFiles::newName());
    if (::link(from.constData(), QFile::encodeName(kept).constData()) == 0)
      return std::shared_ptr<const KeptFile>(new KeptFile(kept));
    // Only a taken name is worth another try; other errors, such as a missing file, would come
    // again.
    if (errno != EEXIST) break;
  }
  return nullptr;
}

KeptFile::~KeptFile() {
  ::unlink(QFile::encodeName(m_path).constData());
}
