#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

// `mebibytes` MiB of zeros, gzip-coded: about a thousandth of that.
QByteArray gzippedZeros(int mebibytes);
// The same in brotli (a few hundred bytes), in zstd (4 bytes for each
// 128 KiB), and gzip-coded twice (a few kilobytes).
QByteArray brotliZeros(int mebibytes);
QByteArray zstdZeros(int mebibytes);
QByteArray gzippedTwiceZeros(int mebibytes);

// A web server on one address that answers in one of the ways a server can
// go wrong, for the tests of what every web fetch of the program does with
// it. Every path but "/final" answers as the case set says; "/final" answers
// with the body, plainly. Large bodies are written as the client takes
// them, a little at a time, so a gigabyte is never held.
class EdgeServer {
 public:
  enum class Case {
    Plain,              // the body with its length
    StallAfterAccept,   // the connection is taken and nothing ever said
    StallInHead,        // half a head, then nothing
    StallInBody,        // the head and half the body, then nothing
    Trickle,            // the head, then a byte every tenth of a second, for ever
    Chunked,            // chunks with extensions, trailers after them
    Gzip,               // the body gzip-coded, whatever the request asked
    HeadAtBound,        // a head of exactly 64 KB
    HeadPastBound,      // a head of 64 KB and one byte
    HugeWithLength,     // 1 GiB announced and sent
    HugeWithoutLength,  // 1 GiB up to the close, no length
    ResetInBody,        // half the body, then a reset
    ShortBody,          // half the body, then the close
    RedirectRelative,   // to "final"
    RedirectAbsolute,   // to this server's "/final"
    RedirectLoop,       // to the same path
    RedirectFile,       // to file:///etc/passwd
    GzipBomb,           // 1 GiB of zeros in about 1 MB of gzip, whatever the request asked
    BrotliBomb,         // 1 GiB of zeros in under a kilobyte of brotli
    ZstdBomb,           // 1 GiB of zeros in 32 KB of zstd
    GzipGzipBomb,       // 1 GiB of zeros gzip-coded twice, said as "gzip, gzip"
    TwoCodingLines,     // the same said in two Content-Encoding lines
    UnknownCoding,      // the body plain, said to be in a coding nobody knows
    BadGzip,            // said to be gzip-coded, and not
    ChunkSizeOverflow,  // a chunk size past 64 bits
    LongTrailers,       // the body in chunks, then 80 KB of trailers
    Unauthorized,       // 401 and a page saying so, asking for credentials of its own
  };
  static constexpr qint64 kHuge = qint64(1) << 30;
  static constexpr qsizetype kHeadBound = 64 * 1024;

  explicit EdgeServer(const QHostAddress &address = QHostAddress::LocalHost);
  ~EdgeServer();

  void setCase(Case c);
  void setBody(const QByteArray &body) { m_body = body; }
  QString host() const { return m_address.toString(); }
  quint16 port() const { return m_server.serverPort(); }
  QString url(const QString &path) const;
  // Every request head, in order.
  const QList<QByteArray> &requests() const { return m_requests; }
  // Body bytes written on the last connection.
  qint64 lastSent() const { return m_lastSent; }

 private:
  struct Connection;

  void take(QTcpSocket *socket);
  void answer(Connection &c, const QByteArray &path);
  void stream(Connection &c);
  QByteArray head(const QList<QByteArray> &lines) const;
  static const QByteArray &bombOf(Case c);

  QHostAddress m_address;
  QTcpServer m_server;
  Case m_case = Case::Plain;
  QByteArray m_body;
  QList<QByteArray> m_requests;
  qint64 m_lastSent = 0;
};
