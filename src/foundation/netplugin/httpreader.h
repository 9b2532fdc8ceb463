#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

// One HTTP/1.x answer read from its bytes as they arrive: the head (status
// line and header lines, 1xx heads skipped), then the body by its length, by
// its chunks or up to the close. Every head together, chunk trailers
// included, may take kMaxHead bytes; one byte more and the answer fails, so
// a server cannot make us read or keep more header than that.
class HttpReader {
 public:
  static constexpr qsizetype kMaxHead = 64 * 1024;

  enum class Fault {
    None,
    HeadTooLarge,
    Malformed,  // not HTTP/1.x, or a length or chunk that cannot be read
    Truncated,  // the connection closed before the answer ended
  };

  // Takes the next bytes; body bytes are appended to `body`.
  void feed(QByteArrayView bytes, QByteArray &body);
  // The connection closed: an answer read up to the close ends here.
  void closed();

  bool headComplete() const { return m_headDone; }
  bool done() const { return m_step == Step::Done; }
  Fault fault() const { return m_fault; }

  int status() const { return m_status; }
  QByteArray reason() const { return m_reason; }
  // The first value of a header; names are matched in any letter case.
  bool hasHeader(QByteArrayView name) const;
  QByteArray header(QByteArrayView name) const;
  // From Content-Length; -1 when the answer gave none or is chunked.
  qint64 contentLength() const { return m_chunked ? -1 : m_length; }

 private:
  enum class Step { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done, Failed };

  void run(QByteArray &body);
  // The next whole line without its line end; false while it has not all arrived.
  bool nextLine(QByteArrayView &line, qsizetype limit);
  bool headLine(QByteArrayView line);
  bool endOfHead();
  void takeBody(QByteArray &body, qint64 &left);
  void fail(Fault fault);

  QByteArray m_in;          // bytes not yet read
  qsizetype m_pos = 0;      // where reading goes on in m_in
  qsizetype m_scanned = 0;  // m_in up to here holds no line end
  qsizetype m_headBytes = 0;
  Step m_step = Step::Head;
  Fault m_fault = Fault::None;
  int m_status = 0;
  QByteArray m_reason;
  QList<std::pair<QByteArray, QByteArray>> m_headers;  // names in lower case
  qint64 m_length = -1;
  qint64 m_left = 0;  // of the body or of the chunk
  bool m_chunked = false;
  bool m_headDone = false;
};
