#pragma once

#include "foundation/netlibrary.h"
#include "foundation/netplugin/httpreader.h"

#include <QAbstractSocket>
#include <QNetworkProxy>

class QTcpSocket;

// One GET in HTTP/1.1 over a socket of its own, one connection per request
// and redirect. The answer is read as it arrives (HttpReader), so its head
// is bounded before it is kept: Qt's web requests read a head whole, however
// long, before their caller hears of the answer. Non-direct requests take
// the proxy the system names for the address, as Qt's requests do.
class HttpGet : public HttpReply {
 public:
  // The request starts from the event loop, after the caller has set its callbacks.
  HttpGet(const HttpRequest &request, bool direct, QObject *parent);
  ~HttpGet() override;

  QUrl url() const override { return m_url; }
  int status() const override;
  QByteArray reasonPhrase() const override;
  bool hasHeader(const QByteArray &name) const override;
  qint64 contentLength() const override;
  QByteArray readAll() override;
  bool isRunning() const override { return m_running; }
  void abort() override;
  void followRedirect() override;
  Error error() const override { return m_error; }
  QString errorString() const override { return m_errorString; }

 private:
  void open();
  void sendRequest();
  void read(bool closing);
  bool redirected();
  void follow();
  void onSocketError(QAbstractSocket::SocketError error);
  void finish(Error error, const QString &text);
  void endSocket();

  HttpRequest m_request;
  bool m_direct;
  QUrl m_url;
  QUrl m_next;                     // a redirect waiting for followRedirect()
  QTcpSocket *m_socket = nullptr;  // a child, one per connection
  QNetworkProxy m_webProxy;        // an HTTP proxy asked for the whole address
  HttpReader m_reader;
  QByteArray m_body;
  qint64 m_received = 0;
  int m_redirects = 0;
  bool m_running = true;
  Error m_error = Error::None;
  QString m_errorString;
};
