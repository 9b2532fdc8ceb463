#pragma once

// The picture decoder's process as a test sees it from outside: found as a
// child of the test's process, and by the file it holds open.

#include "support/testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <sys/types.h>
#include <unistd.h>

// The picture decoder's process, a child of this one; 0 while none runs.
inline pid_t decoderPid() {
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
  for (const QString &entry : entries) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (line.contains("(tavemo-picture") && fields.size() > 1 && fields[0] != "Z" &&
        fields[1].toInt() == ::getpid())
      return pid;
  }
  return 0;
}

// The decoder that is reading the file at `path` (it holds the file open
// for as long as it decodes it), once it is; 0 if none does within the wait.
inline pid_t decoderReading(const QString &path, int timeoutMs = 30000) {
  const QString file = QFileInfo(path).canonicalFilePath();
  pid_t reading = 0;
  waitUntil(
      [&] {
        const pid_t pid = decoderPid();
        if (!pid || file.isEmpty()) return false;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
          if (QFile::symLinkTarget(fds + u'/' + fd) == file) reading = pid;
        return reading != 0;
      },
      timeoutMs);
  return reading;
}

// A progressive photo followed by `scans` empty scans: a decoder only warns
// at each and goes on, for minutes.
inline QByteArray withEmptyScans(int scans) {
  QImage picture(1600, 1200, QImage::Format_RGB32);
  picture.fill(QColor(90, 120, 150));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  writer.write(picture);
  const QByteArray photo = buffer.data();
  const QByteArray empty("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00", 10);
  return photo.chopped(2) + empty.repeated(scans) + photo.right(2);
}
