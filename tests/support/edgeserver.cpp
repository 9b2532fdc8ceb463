/*
 * An HTTP server on a free port that answers requests in one chosen way: plainly, stalled, cut
 * short, redirected, oddly coded or with a huge body. setCase picks the way, take waits for the
 * request head on each new socket, and answer writes the reply that belongs to the case. Bodies
 * too large to queue at once go through stream, which runs again whenever the socket has written
 * something. The functions before the class build the compressed bodies, which bombOf keeps for
 * the life of the program.
 */
#include "support/edgeserver.h"

#include "support/requesthead.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <brotli/encode.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// The largest single write in stream.
constexpr qint64 kPiece = 64 * 1024;
// Written ahead of what the client has taken.
constexpr qint64 kAhead = 256 * 1024;

QByteArray gzip(const QByteArray &in) {
  // Adding 16 to the window bits makes zlib write a gzip header and trailer. The buffer is sized
  // by deflateBound, so one call with Z_FINISH can complete the stream.
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// Sends the body as one chunk with its size in hex, so 26 bytes are announced as 1a. The body must
// not be empty, as a size of 0 ends the message, and each trailer must bring its own line end.
QByteArray chunked(const QByteArray &body, const QByteArray &trailers) {
  return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n" + trailers + "\r\n";
}

// Closes with a reset instead of an orderly close.
void reset(QTcpSocket *socket) {
  // Lingering for zero seconds makes the close drop unsent data and send a reset.
  const linger now{1, 0};
  ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  socket->abort();
}

}  // namespace

// One deflate block of a MiB of zeros, ended by a full flush so that it
// stands alone, repeated: the stream is made in milliseconds, not seconds.
QByteArray gzippedZeros(int mebibytes) {
  const QByteArray zeros(1 << 20, '\0');
  QByteArray block(64 * 1024, '\0');
  z_stream z{};
  // Negative window bits give raw deflate without header or trailer; both are written by hand
  // below, once for the whole stream.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
  z.avail_in = uInt(zeros.size());
  z.next_out = reinterpret_cast<Bytef *>(block.data());
  z.avail_out = uInt(block.size());
  // A full flush ends on a byte boundary and forgets earlier data, so copies of the block can
  // simply be joined. It also leaves the block not marked as last, which is why an empty last
  // block has to follow.
  deflate(&z, Z_FULL_FLUSH);
  block.resize(block.size() - qsizetype(z.avail_out));
  deflateEnd(&z);
  // crc32_combine derives the checksum of the joined data from that of one MiB, without running
  // over all the zeros.
  const uLong one = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
  uLong crc = 0;
  QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);  // gzip, no name, no time
  for (int i = 0; i < mebibytes; ++i) {
    out += block;
    crc = crc32_combine(crc, one, 1 << 20);
  }
  out += QByteArray("\x03\x00", 2);  // an empty last block
  // The trailer holds checksum and then length, four bytes each, lowest byte first. One MiB is
  // 0x100000 and gives 00 00 10 00; the length is kept modulo 2^32, so 4096 MiB would give 0.
  const quint64 size = quint64(mebibytes) << 20;
  for (int i = 0; i < 4; ++i) out += char((crc >> (8 * i)) & 0xff);
  for (int i = 0; i < 4; ++i) out += char((size >> (8 * i)) & 0xff);
  return out;
}

// Zeros in as few bytes as brotli's encoder makes them, a MiB at a time.
QByteArray brotliZeros(int mebibytes) {
  BrotliEncoderState *state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, 5);
  BrotliEncoderSetParameter(state, BROTLI_PARAM_LGWIN, 24);
  const QByteArray zeros(1 << 20, '\0');
  QByteArray out;
  uint8_t buffer[64 * 1024];
  // Takes one pass more than there are MiB: the last has no input and only finishes the stream.
  for (int i = 0; i <= mebibytes; ++i) {
    const bool last = i == mebibytes;
    size_t in = last ? 0 : size_t(zeros.size());
    const uint8_t *next = reinterpret_cast<const uint8_t *>(zeros.constData());
    // The encoder may take only part of the input or hold more output than the buffer has room
    // for, so this goes on until both are used up.
    do {
      size_t room = sizeof buffer;
      uint8_t *to = buffer;
      BrotliEncoderCompressStream(state, last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, &in,
                                  &next, &room, &to, nullptr);
      out.append(reinterpret_cast<const char *>(buffer), qsizetype(to - buffer));
    } while (in > 0 || BrotliEncoderHasMoreOutput(state) || (last && !BrotliEncoderIsFinished(state)));
  }
  BrotliEncoderDestroyInstance(state);
  return out;
}

// A zstd frame of blocks that each repeat one byte 128 KiB times (RLE
// blocks: a 3-byte header and the byte), written by hand.
QByteArray zstdZeros(int mebibytes) {
  constexpr quint32 kBlock = 128 * 1024;
  QByteArray out("\x28\xb5\x2f\xfd", 4);  // the magic number
  out += char(0x00);                      // no content size, no checksum, no dictionary
  out += char(0x38);                      // a window of 2^17 bytes
  // Eight blocks make a MiB, so 1024 MiB take 8192 blocks of 4 bytes, 32774 bytes with the frame's
  // start.
  const int blocks = mebibytes * int((1 << 20) / kBlock);
  for (int i = 0; i < blocks; ++i) {
    // Bit 0 marks the last block, the next two bits hold the type (1 for RLE) and the size starts
    // at bit 3. For 128 KiB that is 0x100002, written as 02 00 10, and 03 00 10 for the last
    // block.
    const quint32 header = (kBlock << 3) | (1u << 1) | (i == blocks - 1 ? 1u : 0u);
    out += char(header & 0xff);
    out += char((header >> 8) & 0xff);
    out += char((header >> 16) & 0xff);
    out += '\0';
  }
  return out;
}

QByteArray gzippedTwiceZeros(int mebibytes) {
  // The inner stream is one block repeated, so it shrinks well a second time.
  return gzip(gzippedZeros(mebibytes));
}

// What stream must remember between two calls for the same socket.
struct EdgeServer::Connection {
  QTcpSocket *socket = nullptr;
  qint64 left = 0;  // body bytes still to stream
  bool endless = false;
  qint64 sent = 0;
};

EdgeServer::EdgeServer(const QHostAddress &address) : m_address(address) {
  // Port 0 lets the system choose a free port, which url then names.
  m_server.listen(address, 0);
  QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) take(socket);
  });
}

EdgeServer::~EdgeServer() {
  m_server.close();
}

void EdgeServer::setCase(Case c) {
  m_case = c;
  bombOf(c);  // made now, not while the client is being watched
}

// The coded gigabyte of a bomb case, made once; empty for any other case.
const QByteArray &EdgeServer::bombOf(Case c) {
  static const QByteArray none;
  const int mebibytes = int(kHuge >> 20);
  switch (c) {
    case Case::GzipBomb: {
      static const QByteArray bomb = gzippedZeros(mebibytes);
      return bomb;
    }
    case Case::BrotliBomb: {
      static const QByteArray bomb = brotliZeros(mebibytes);
      return bomb;
    }
    case Case::ZstdBomb: {
      static const QByteArray bomb = zstdZeros(mebibytes);
      return bomb;
    }
    // These two differ only in how the head names the codings, so they share one body.
    case Case::GzipGzipBomb:
    case Case::TwoCodingLines: {
      static const QByteArray bomb = gzippedTwiceZeros(mebibytes);
      return bomb;
    }
    default:
      return none;
  }
}

QString EdgeServer::url(const QString &path) const {
  return QStringLiteral("http://%1:%2%3").arg(host()).arg(port()).arg(path);
}

void EdgeServer::take(QTcpSocket *socket) {
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  if (m_case == Case::StallAfterAccept) return;  // not a word, not even a read
  // Shared by the two slots below, so it lives until the socket and its connections are gone.
  auto c = std::make_shared<Connection>();
  c->socket = socket;
  onRequestHead(socket, [this, c](const QByteArray &head) {
    m_requests.append(head);
    // The second word of the request line is the path: "GET /final HTTP/1.1" gives "/final".
    answer(*c, head.split(' ').value(1));
  });
  // This fires for every case, but stream returns at once unless answer has set left or endless.
  QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, c] { stream(*c); });
}

QByteArray EdgeServer::head(const QList<QByteArray> &lines) const {
  return lines.join("\r\n") + "\r\n\r\n";
}

void EdgeServer::answer(Connection &c, const QByteArray &path) {
  QTcpSocket *socket = c.socket;
  const QByteArray length = "Content-Length: " + QByteArray::number(m_body.size());
  const QByteArray half = m_body.left(m_body.size() / 2);
  const auto redirect = [&](const QByteArray &to) {
    socket->write(head({"HTTP/1.1 302 Found", "Location: " + to, "Content-Length: 0", "Connection: close"}));
    socket->disconnectFromHost();
  };
  m_lastSent = 0;
  // The path /final gets the plain answer whatever the case, so that a redirect to it comes to an
  // end.
  switch (path == "/final" ? Case::Plain : m_case) {
    case Case::Plain:
    case Case::StallAfterAccept:
      socket->write(head({"HTTP/1.1 200 OK", length, "Connection: close"}) + m_body);
      socket->disconnectFromHost();
      return;
    case Case::StallInHead:
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n");
      return;
    case Case::StallInBody:
      // The length promises the whole body, and the connection stays open after half of it, so the
      // client is left waiting.
      socket->write(head({"HTTP/1.1 200 OK", length}) + half);
      return;
    case Case::Trickle: {
      socket->write(head({"HTTP/1.1 200 OK", "Connection: close"}));
      // The timer belongs to the socket and ends with it. Ten bytes a second keep the connection
      // busy, and without a length the body ends only when the connection does.
      auto *drip = new QTimer(socket);
      QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
      drip->start(100);
      return;
    }
    case Case::Chunked: {
      QByteArray chunks;
      // The last part takes the remainder: 100 bytes become 33, 33 and 34. Under three bytes the
      // first part would be empty, and its size of 0 would end the body early.
      const qsizetype third = m_body.size() / 3;
      const QList<QByteArray> parts = {m_body.left(third), m_body.mid(third, third), m_body.mid(2 * third)};
      for (qsizetype i = 0; i < parts.size(); ++i)
        chunks += QByteArray::number(parts[i].size(), 16) + (i == 1 ? ";name=value;flag" : "") + "\r\n" +
                  parts[i] + "\r\n";
      chunks += "0;last\r\nX-Trailer: one\r\nX-Checksum: two\r\n\r\n";
      socket->write(head({"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "Connection: close"}) + chunks);
      socket->disconnectFromHost();
      return;
    }
    case Case::Gzip: {
      const QByteArray coded = gzip(m_body);
      socket->write(head({"HTTP/1.1 200 OK", "Content-Encoding: gzip",
                          "Content-Length: " + QByteArray::number(coded.size()), "Connection: close"}) +
                    coded);
      socket->disconnectFromHost();
      return;
    }
    case Case::HeadAtBound:
    case Case::HeadPastBound: {
      // The size counts the whole head with its closing blank line, hence the 4 taken off the
      // padding for the last two line ends. One more byte of padding is all that separates the two
      // cases.
      const qsizetype size = kHeadBound + (m_case == Case::HeadPastBound ? 1 : 0);
      const QByteArray start = "HTTP/1.1 200 OK\r\n" + length + "\r\nConnection: close\r\nX-Pad: ";
      socket->write(start + QByteArray(size - start.size() - 4, 'a') + "\r\n\r\n" + m_body);
      socket->disconnectFromHost();
      return;
    }
    case Case::HugeWithLength:
      socket->write(head({"HTTP/1.1 200 OK", "Content-Length: " + QByteArray::number(kHuge)}));
      c.left = kHuge;
      stream(c);
      return;
    case Case::HugeWithoutLength:
      socket->write(head({"HTTP/1.1 200 OK", "Connection: close"}));
      // With no length and no end, this goes on until the client leaves.
      c.endless = true;
      stream(c);
      return;
    case Case::ResetInBody: {
      socket->write(head({"HTTP/1.1 200 OK", length}) + half);
      // A reset discards what is still unsent, so the half body is handed to the system first and
      // gets 50 ms to arrive.
      socket->flush();
      const QPointer<QTcpSocket> later(socket);
      QTimer::singleShot(50, socket, [later] {
        if (later) reset(later);
      });
      return;
    }
    case Case::ShortBody:
      // Unlike a reset this is an orderly close, so only the length tells the client that half is
      // missing.
      socket->write(head({"HTTP/1.1 200 OK", length, "Connection: close"}) + half);
      socket->disconnectFromHost();
      return;
    case Case::RedirectRelative:
      // Resolved against the request's path: from "/page" it leads to "/final", but from "/a/page"
      // to "/a/final", which is redirected again.
      redirect("final");
      return;
    case Case::RedirectAbsolute:
      redirect(url(QStringLiteral("/final")).toLatin1());
      return;
    case Case::RedirectLoop:
      redirect(path);
      return;
    case Case::RedirectFile:
      redirect("file:///etc/passwd");
      return;
    case Case::GzipBomb: {
      const QByteArray &bomb = bombOf(m_case);
      socket->write(head({"HTTP/1.1 200 OK", "Content-Encoding: gzip",
                          "Content-Length: " + QByteArray::number(bomb.size()), "Connection: close"}) +
                    bomb);
      socket->disconnectFromHost();
      return;
    }
    case Case::BrotliBomb:
    case Case::ZstdBomb:
    case Case::GzipGzipBomb:
    case Case::TwoCodingLines: {
      const QByteArray &bomb = bombOf(m_case);
      QList<QByteArray> lines = {"HTTP/1.1 200 OK"};
      // HTTP gives two lines of this header the same meaning as one line with a comma between the
      // values.
      if (m_case == Case::TwoCodingLines)
        lines += {"Content-Encoding: gzip", "Content-Encoding: gzip"};
      else
        lines += m_case == Case::BrotliBomb ? "Content-Encoding: br"
                 : m_case == Case::ZstdBomb ? "Content-Encoding: zstd"
                                            : "Content-Encoding: gzip, gzip";
      lines += {"Content-Length: " + QByteArray::number(bomb.size()), "Connection: close"};
      socket->write(head(lines) + bomb);
      socket->disconnectFromHost();
      return;
    }
    case Case::UnknownCoding:
      socket->write(head({"HTTP/1.1 200 OK", "Content-Encoding: x-unheard-of", length, "Connection: close"}) +
                    m_body);
      socket->disconnectFromHost();
      return;
    case Case::BadGzip:
      // The body is sent as it is, without compression, although the head calls it gzip.
      socket->write(head({"HTTP/1.1 200 OK", "Content-Encoding: gzip", length, "Connection: close"}) +
                    m_body);
      socket->disconnectFromHost();
      return;
    case Case::ChunkSizeOverflow:
      // The chunk size is 2^64 in hex, one more than 64 bits can hold; a parser that drops the top
      // digit would read 0, the end of the body.
      socket->write(head({"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "Connection: close"}) +
                    "10000000000000000\r\n" + m_body);
      socket->disconnectFromHost();
      return;
    case Case::LongTrailers:
      // Each trailer line has 83 bytes, so the trailers come to 83000 bytes after a complete body.
      socket->write(head({"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "Connection: close"}) +
                    chunked(m_body, QByteArray("X-Trailer: " + QByteArray(70, 't') + "\r\n").repeated(1000)));
      socket->disconnectFromHost();
      return;
    case Case::Unauthorized:
      socket->write(head({"HTTP/1.1 401 Unauthorized", "WWW-Authenticate: Basic realm=\"edge\"",
                          "Content-Length: 12", "Connection: close"}) +
                    "Unauthorized");
      socket->disconnectFromHost();
      return;
  }
}

void EdgeServer::stream(Connection &c) {
  static const QByteArray piece(kPiece, 'x');
  if (c.socket->state() != QAbstractSocket::ConnectedState || (!c.endless && c.left == 0)) return;
  // Stops once 256 KiB are waiting in the socket, so memory use stays small however long the body
  // is; the next bytesWritten signal brings the call that tops it up.
  while (c.socket->bytesToWrite() < kAhead && (c.endless || c.left > 0)) {
    const qint64 n = c.endless ? kPiece : std::min(kPiece, c.left);
    c.socket->write(piece.constData(), n);
    c.left -= c.endless ? 0 : n;
    c.sent += n;
  }
  // Counts bytes handed to the socket, which can be ahead of what the client has read.
  m_lastSent = c.sent;
  // Qt still sends what is queued before it closes, and the state is no longer connected, so later
  // calls return at the top.
  if (!c.endless && c.left == 0) c.socket->disconnectFromHost();
}
