/*
 * Downloads one file over http or https into a WholeFile and gives it its name only when the reply
 * has passed each check. start() opens the file and sends the request; the reply's callbacks then
 * run onRedirected(), onMetaData(), onReadyRead() and onFinished(), which share the byte counts
 * and the header flag. Failures found here go through fail(), which ends the reply, so a caller
 * must return at once and not touch m_reply again. After the last byte, finishFile() hands the
 * file to a background commit, whose callback sets the last state.
 */
#include "foundation/installerdownload.h"

#include "foundation/clock.h"
#include "foundation/linkpolicy.h"
#include "foundation/netlibrary.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The server's reason phrase is outside text: shown plain and kept short.
QString shortReason(const QByteArray &reason) {
  return QString::fromLatin1(reason.left(80)).simplified();
}

}  // namespace

InstallerDownload::InstallerDownload(QObject *parent) : QObject(parent) {}

InstallerDownload::~InstallerDownload() {
  // Both calls matter: the reply's callbacks and the commit's capture this object, so none of them
  // may run once it is gone.
  endReply();
  dropFinishing();
}

bool InstallerDownload::start(const QString &link, const QString &targetPath) {
  endReply();
  dropFinishing();
  m_file.reset();
  m_failure = Failure::None;
  m_failureText.clear();
  m_received = 0;
  m_total = 0;
  m_httpStatus = 0;
  m_headerAccepted = false;
  m_redirects = 0;
  m_targetPath = targetPath;
  m_url = QUrl(link.trimmed());
  m_startedAt = Clock::now();

  if (!m_url.isValid() || !IsWebAddress(m_url) || m_url.host().isEmpty() || m_url.path().isEmpty()) {
    fail(Failure::BadLink, tr("The download link is not an http or https link to a file."));
    return false;
  }

  QDir().mkpath(QFileInfo(targetPath).absolutePath());
  m_file = std::make_unique<WholeFile>(targetPath);
  if (!m_file->open()) {
    fail(Failure::WriteFailed, tr("The file %1 could not be written: %2.")
                                   .arg(QDir::toNativeSeparators(targetPath), m_file->errorString()));
    return false;
  }

  // The client is made once and kept for later downloads. The file is already open by now, so
  // fail() also throws that away when there is no network library.
  if (!m_network) {
    QString error;
    NetFactory *net = netlibrary::factory(&error);
    if (!net) {
      fail(Failure::Network, tr("The download failed: %1").arg(error));
      return false;
    }
    m_network = net->createHttpClient(false, this);
  }

  HttpRequest request;
  request.url = m_url;
  request.redirects = HttpRequest::Redirects::AskEach;
  // One above our own limit leaves the counting to onRedirected(), which refuses the sixth
  // redirect with its own text.
  request.maxRedirects = kMaxRedirects + 1;
  request.maxBytes = kMaxBytes;
  request.stallMs = Clock::interval(m_timeoutMs);
  request.headers = {
      {"Accept", "*.*, */*"},
      {"User-Agent", "Downloader"},
      {"Referer", m_url.host(QUrl::FullyEncoded).toLatin1()},
      // Ask for the bytes as stored, so Content-Length counts what we write.
      {"Accept-Encoding", "identity"},
  };

  m_reply = m_network->get(request);
  m_reply->onMetaData = [this] { onMetaData(); };
  m_reply->onReadyRead = [this] { onReadyRead(); };
  m_reply->onFinished = [this] { onFinished(); };
  m_reply->onRedirected = [this](const QUrl &url) { onRedirected(url); };
  setState(State::Connecting);
  return true;
}

void InstallerDownload::cancel() {
  if (!isRunning()) return;
  endReply();
  dropFinishing();
  m_file.reset();
  m_failure = Failure::None;
  m_failureText = tr("The download was cancelled.");
  setState(State::Cancelled);
}

void InstallerDownload::onRedirected(const QUrl &url) {
  // A relative address such as "/new/setup.exe" is resolved against the last one followed, so it
  // keeps that host and scheme.
  const QUrl next = m_url.resolved(url);
  const bool sameHost = next.host().compare(m_url.host(), Qt::CaseInsensitive) == 0;
  // Going from http up to https on the same host is allowed; only leaving https is refused.
  const bool downgrade = m_url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
  if (!sameHost || !IsWebAddress(next) || downgrade) {
    fail(Failure::ForeignRedirect,
         tr("The server sent the download to another address; it was not followed."));
    return;
  }
  if (++m_redirects > kMaxRedirects) {
    fail(Failure::HttpStatus, tr("The server redirected the download too many times."));
    return;
  }
  m_url = next;
  m_reply->followRedirect();
}

void InstallerDownload::onMetaData() {
  const int status = m_reply->status();
  if (!finalHeader(status) || status > 299) return;  // an error status is judged when the reply ends
  acceptHeader();
}

bool InstallerDownload::finalHeader(int status) const {
  // Between redirects the reply reports a provisional 1xx status.
  if (status < 200) return false;
  // A redirect's own header; the redirected signal decides about it.
  return !(status >= 300 && status < 400 && m_reply->hasHeader("Location"));
}

bool InstallerDownload::acceptHeader() {
  // Three callbacks can get here first; the flag lets the state change and the first progress
  // signal happen once for each download.
  if (m_headerAccepted) return true;
  m_httpStatus = m_reply->status();
  if (m_httpStatus < 200) {
    fail(Failure::Network, tr("The server gave no answer."));
    return false;
  }
  if (m_httpStatus > 299) {
    const QString reason = shortReason(m_reply->reasonPhrase());
    fail(Failure::HttpStatus,
         tr("The server answered %1 %2; nothing was saved.").arg(m_httpStatus).arg(reason).simplified());
    return false;
  }
  // Without a length (chunked, or a decoded body) only the network library's
  // own checks and the bound tell a whole file.
  const qint64 length = m_reply->contentLength();
  if (length == 0) {
    failEmpty();
    return false;
  }
  // A negative length becomes 0, which the later size checks read as no length announced.
  m_total = std::max<qint64>(length, 0);
  m_headerAccepted = true;
  setState(State::Receiving);
  Q_EMIT progress(m_received, m_total);
  return true;
}

void InstallerDownload::onReadyRead() {
  if (!m_reply) return;
  if (!m_headerAccepted) {
    const int status = m_reply->status();
    if (!finalHeader(status)) return;
    // An error page is dropped; aborting here would race Qt's own error report.
    if (status > 299) {
      m_reply->readAll();
      return;
    }
  }
  if (!acceptHeader()) return;
  const QByteArray data = m_reply->readAll();
  if (data.isEmpty()) return;
  // Checked before writing: with 1000 bytes announced and 900 received, a block of 200 makes 1100
  // and fails, while one of 100 just fits.
  if (m_total > 0 && m_received + data.size() > m_total) {
    fail(Failure::TooLong, tr("The server sent more than the %1 bytes it announced.").arg(m_total));
    return;
  }
  if (!m_file->write(data)) {
    fail(Failure::WriteFailed, tr("The file %1 could not be written: %2.")
                                   .arg(QDir::toNativeSeparators(m_targetPath), m_file->errorString()));
    return;
  }
  m_received += data.size();
  Q_EMIT progress(m_received, m_total);
}

void InstallerDownload::onFinished() {
  if (!m_reply || !isRunning()) return;
  const bool answered = m_reply->status() != 0;
  switch (m_reply->error()) {
    case HttpReply::Error::HeadTooLarge:
      fail(Failure::HeadTooLarge,
           tr("The server's answer began with more than %1 KB of header lines; the download was stopped.")
               .arg(HttpReply::kMaxHead / 1024));
      return;
    case HttpReply::Error::Timeout:
      fail(Failure::TimedOut,
           tr("The server sent nothing for %1 seconds; the download was stopped.").arg(m_timeoutMs / 1000));
      return;
    case HttpReply::Error::TooLarge:
      fail(Failure::TooLarge,
           tr("The file is larger than the %1 MB an installer may have; nothing was saved.")
               .arg(kMaxBytes / (1024 * 1024)));
      return;
    default:
      break;
  }
  // Once a status has arrived, acceptHeader() judges it first, so a 404 is reported as such and
  // not as a general network error.
  if (!answered && m_reply->error() != HttpReply::Error::None) {
    fail(Failure::Network, tr("The download failed: %1.").arg(m_reply->errorString()));
    return;
  }
  if (!acceptHeader()) return;
  // Bytes may still wait in the reply. Reading them can fail the download and clear m_reply, hence
  // the check of isRunning() before the reply is used again.
  onReadyRead();
  if (!isRunning()) return;
  // Without an announced length m_total is 0 and this never holds; RemoteClosed below then tells
  // an early end.
  if (m_received < m_total) {
    fail(Failure::EarlyClose, tr("The connection closed after %1 of %2 bytes; the download is incomplete.")
                                  .arg(m_received)
                                  .arg(m_total));
    return;
  }
  if (m_reply->error() == HttpReply::Error::RemoteClosed) {
    fail(Failure::EarlyClose,
         tr("The connection closed after %1 bytes, before the end; the download is incomplete.")
             .arg(m_received));
    return;
  }
  if (m_reply->error() != HttpReply::Error::None) {
    fail(Failure::Network, tr("The download failed: %1.").arg(m_reply->errorString()));
    return;
  }
  if (m_received == 0) {
    failEmpty();
    return;
  }
  m_total = m_received;
  endReply();
  finishFile();
}

void InstallerDownload::finishFile() {
  // The sync of up to kMaxBytes runs off the event loop; the download is
  // complete once the file has its name.
  const std::unique_ptr<WholeFile> file = std::move(m_file);
  // The state stays Receiving until the callback runs, so cancel() still works and reaches the
  // commit through m_finishing.
  m_finishing = file->commitInBackground(this, [this](const WholeFileResult &result) {
    m_finishing = {};
    if (!result.ok) {
      fail(Failure::WriteFailed, tr("The file %1 could not be saved: %2.")
                                     .arg(QDir::toNativeSeparators(m_targetPath), result.error));
      return;
    }
    setState(State::Complete);
  });
}

void InstallerDownload::dropFinishing() {
  // Cancelled before its rename, the file is thrown away.
  m_finishing.cancel();
  m_finishing = {};
}

void InstallerDownload::failEmpty() {
  fail(Failure::EmptyFile, tr("The server sent an empty file."));
}

void InstallerDownload::fail(Failure failure, const QString &text) {
  endReply();
  m_file.reset();  // an uncommitted file takes its temporary file with it
  m_failure = failure;
  m_failureText = text;
  // Comes last, so that a listener already finds the failure and its text when the signal arrives.
  setState(State::Failed);
}

void InstallerDownload::endReply() {
  if (!m_reply) return;
  HttpReply *reply = m_reply;
  // Cleared before abort(), so a call that comes back here finds nothing to do; with the callbacks
  // gone too, abort() cannot report a finish to this object.
  m_reply = nullptr;
  reply->clearCallbacks();
  if (reply->isRunning()) reply->abort();
  // Often reached from one of the reply's own callbacks, so the reply is deleted only when control
  // is back in the event loop.
  reply->deleteLater();
}

void InstallerDownload::setState(State state) {
  m_state = state;
  Q_EMIT stateChanged(state);
}
