/*
 * Runs one page request at a time and reports it through fetched() or failed(). fetch() drops the
 * running request, checks the address, makes the client when first needed and starts the request;
 * finish() then sorts errors from text. A refused address or a missing network library is reported
 * before fetch() returns.
 */
#include "mainwindow/pagefetcher.h"

#include "foundation/clock.h"
#include "foundation/linkpolicy.h"
#include "foundation/netlibrary.h"

#include <QStringDecoder>

PageFetcher::PageFetcher(QObject *parent) : QObject(parent) {}

void PageFetcher::fetch(const QUrl &address) {
  if (m_reply) {
    // Callbacks go first, so that abort() does not lead into finish() for the dropped request.
    m_reply->clearCallbacks();
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
  }
  if (!IsWebAddress(address)) {
    Q_EMIT failed(tr("Only web pages can be shown here."), address);
    return;
  }
  if (!m_client) {
    QString error;
    NetFactory *net = netlibrary::factory(&error);
    if (!net) {
      Q_EMIT failed(error, address);
      return;
    }
    m_client = net->createHttpClient(false, this);
  }
  HttpRequest request;
  request.url = address;
  request.redirects = HttpRequest::Redirects::NoLessSafe;
  request.maxRedirects = 5;
  request.maxBytes = kMaxBytes;
  request.stallMs = Clock::interval(kStallMs);
  HttpReply *reply = m_client->get(request);
  m_reply = reply;
  reply->onFinished = [this, reply] { finish(reply); };
}

void PageFetcher::finish(HttpReply *reply) {
  reply->clearCallbacks();
  reply->deleteLater();
  if (reply == m_reply) m_reply.clear();
  const QUrl address = reply->url();
  if (reply->error() == HttpReply::Error::TooLarge) {
    Q_EMIT failed(tr("The page is too large."), address);
    return;
  }
  if (reply->error() != HttpReply::Error::None) {
    Q_EMIT failed(reply->errorString(), address);
    return;
  }
  const QByteArray bytes = reply->readAll();
  // Looks for the character set in the page's own bytes; if none usable is found, the text is read
  // as UTF-8.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString html = decoder.decode(bytes);
  Q_EMIT fetched(html, address);
}
