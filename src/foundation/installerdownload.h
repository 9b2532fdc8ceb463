#pragma once

#include "foundation/wholefile.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class HttpClient;
class HttpReply;

// Fetches the new installer from the link the chat server sent. The file is
// written to a temporary file beside the target and only takes the target's
// name when the reply was a 2xx and every byte arrived: as many as its length
// said, or up to a proper end where it gave none; never more than kMaxBytes;
// and every byte was written and synced to disk. That last sync runs on a
// worker thread; the download stays running (Receiving) until it is done.
// It is never started: the member decides what to do with it.
class InstallerDownload : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Connecting, Receiving, Complete, Failed, Cancelled };
  enum class Failure {
    None,
    BadLink,          // not an http or https link to a file
    HttpStatus,       // any answer but 2xx, or too many redirects
    EmptyFile,        // a length of 0, or no bytes
    TooLong,          // more bytes than the length said
    TooLarge,         // more than kMaxBytes, said or sent
    HeadTooLarge,     // more header lines than the network library takes
    EarlyClose,       // the connection ended before the last byte
    ForeignRedirect,  // a redirect to another host or to plain http
    TimedOut,         // (next to) nothing arrived for the timeout
    Network,          // host not found, refused, reset, no network library ...
    WriteFailed,      // the file could not be written or renamed
  };

  explicit InstallerDownload(QObject *parent = nullptr);
  ~InstallerDownload() override;

  // Starts a new download, ending any running one first. False (and the
  // Failed state) when the link cannot be used.
  bool start(const QString &link, const QString &targetPath);
  // Stops a running download; what was received is thrown away.
  void cancel();

  State state() const { return m_state; }
  Failure failure() const { return m_failure; }
  // One sentence for the member; empty unless Failed or Cancelled.
  QString failureText() const { return m_failureText; }
  bool isRunning() const { return m_state == State::Connecting || m_state == State::Receiving; }

  qint64 received() const { return m_received; }
  // The announced length; 0 until the header has arrived, or without one
  // until the download is complete.
  qint64 total() const { return m_total; }
  // When the request went out (Clock::now()).
  QDateTime startedAt() const { return m_startedAt; }
  QString targetPath() const { return m_targetPath; }
  int httpStatus() const { return m_httpStatus; }

  // Silence after which the download fails, in unscaled milliseconds.
  void setTimeout(int ms) { m_timeoutMs = ms; }
  static constexpr int kDefaultTimeoutMs = 60000;
  static constexpr int kMaxRedirects = 5;
  // The largest installer taken.
  static constexpr qint64 kMaxBytes = 128 * 1024 * 1024;

 Q_SIGNALS:
  void stateChanged(InstallerDownload::State state);
  void progress(qint64 received, qint64 total);

 private:
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void onRedirected(const QUrl &url);
  bool finalHeader(int status) const;
  bool acceptHeader();
  void fail(Failure failure, const QString &text);
  void failEmpty();
  void finishFile();
  void dropFinishing();
  void endReply();
  void setState(State state);

  HttpClient *m_network = nullptr;  // a child, made at the first start()
  QPointer<HttpReply> m_reply;
  std::unique_ptr<WholeFile> m_file;
  QFuture<WholeFileResult> m_finishing;  // the file's last sync, while it runs
  QUrl m_url;
  QString m_targetPath;
  State m_state = State::Idle;
  Failure m_failure = Failure::None;
  QString m_failureText;
  QDateTime m_startedAt;
  qint64 m_received = 0;
  qint64 m_total = 0;
  int m_httpStatus = 0;
  bool m_headerAccepted = false;
  int m_redirects = 0;
  int m_timeoutMs = kDefaultTimeoutMs;
};
