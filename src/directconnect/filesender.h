#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

class PeerSocket;

// Sends one file at a time over a direct link as one file frame. The file
// is read in chunks and a chunk is handed to the socket only when the
// socket has written what it held, so memory stays small whatever the
// file's size. Exactly the size counted when the send starts is sent: a file
// that grows meanwhile is cut there, one that shrinks stops the send.
class FileSender : public QObject {
  Q_OBJECT
 public:
  // BadName: the partner's program would refuse the name (sentNameRefusal).
  enum class Start { Started, BadName, Empty, Unreadable, TooLarge, NotConnected };

  explicit FileSender(PeerSocket *socket, QObject *parent = nullptr);

  Start start(const QString &path, const QString &name, int packetTag);
  // Hands over no further chunk; stopped() follows. False when the whole
  // frame is already with the socket: that send ends as delivered.
  bool abort();
  // Forgets the send without a signal (the link went away).
  void reset();

  bool busy() const { return m_phase != Phase::Idle; }
  qint64 frameSize() const { return m_frameSize; }
  qint64 written() const { return m_written; }
  QString path() const { return m_path; }
  QString name() const { return m_name; }

  void setChunkSize(qint64 bytes) { m_chunk = bytes; }
  // Bytes that wait this long without moving end the send as stalled.
  void setStallTimeout(int ms) { m_stallMs = ms; }

  static constexpr qint64 kDefaultChunk = 64 * 1024;

 Q_SIGNALS:
  // The socket wrote this many more bytes of the frame.
  void progress(qint64 bytes);
  // The socket has written the whole frame.
  void delivered();
  // No further byte of the frame goes out: after abort() (reason empty) or
  // when the file could not be read as counted. Bytes already handed over
  // may still be written.
  void stopped(const QString &reason);
  // Bytes waited the stall time without the socket writing any.
  void stalled();

 private:
  enum class Phase { Idle, Sending, Stopping, Stopped };

  void pump();
  void onWritten(qint64 bytes);
  void stop(const QString &reason);
  void watchStall();

  PeerSocket *m_socket;
  QFile m_file;
  QTimer m_stall;
  Phase m_phase = Phase::Idle;
  QString m_path;
  QString m_name;
  qint64 m_size = 0;       // the file's bytes, as counted at the start
  qint64 m_read = 0;       // of them, handed to the socket
  qint64 m_frameSize = 0;  // head, header, data and trailer
  qint64 m_written = 0;    // of the frame, reported written by the socket
  bool m_trailerSent = false;
  qint64 m_chunk = kDefaultChunk;
  int m_stallMs = 30000;
};
