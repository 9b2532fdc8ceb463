#pragma once

// Files of known bytes, and their digests, for tests that send, copy or
// store files.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

// Bytes that differ from one position to the next, so a shifted or mixed
// file cannot pass for the original.
inline QByteArray patterned(qsizetype n, quint32 seed = 1) {
  QByteArray b(n, Qt::Uninitialized);
  quint32 x = 2463534242u + seed;
  for (qsizetype i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

inline QByteArray sha256(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Empty when the file cannot be read.
inline QByteArray fileSha256(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result().toHex();
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
