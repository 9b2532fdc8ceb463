#include "mainwindow/pagefetcher.h"

#include "foundation/linkpolicy.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

PageFetcher::PageFetcher(QObject *parent) : QObject(parent) {
  m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void PageFetcher::fetch(const QUrl &address) {
  if (m_reply) {
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
  }
  if (!IsWebAddress(address)) {
    Q_EMIT failed(tr("Only web pages can be shown here."), address);
    return;
  }
  QNetworkRequest request(address);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply *reply = m_manager.get(request);
  m_reply = reply;
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &next) {
    if (!IsWebAddress(next)) reply->abort();
  });
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (received > kMaxBytes || total > kMaxBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void PageFetcher::finish(QNetworkReply *reply) {
  reply->deleteLater();
  if (reply == m_reply) m_reply.clear();
  const QUrl address = reply->url();
  if (reply->error() != QNetworkReply::NoError) {
    Q_EMIT failed(reply->errorString(), address);
    return;
  }
  const QByteArray bytes = reply->readAll();
  if (bytes.size() > kMaxBytes) {
    Q_EMIT failed(tr("The page is too large."), address);
    return;
  }
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString html = decoder.decode(bytes);
  Q_EMIT fetched(html, address);
}
