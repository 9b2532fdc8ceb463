#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// The service's web pages the client fetches (help, news, the ads page) and
// its weather and radio look-ups, served over HTTP on 127.0.0.1 from the
// sample replies built into the stand-in: GET of "/help/", "/news/",
// "/ads/", "/weather/local/<digits>" (a report for 10001 and 90210, the
// service's "no such location" for any other code) and the radio's status
// page "/7.html"; anything else is 404.
class WebPages : public QObject {
  Q_OBJECT
 public:
  explicit WebPages(QObject *parent = nullptr);

  // Port 0 picks a free one.
  bool listen(quint16 port, QString *error = nullptr);
  quint16 port() const { return m_server.serverPort(); }
  // http://127.0.0.1:<port><path>
  QString address(const QString &path) const;

  struct Page {
    QByteArray body;  // empty: none
    QByteArray type;
  };
  // The page served for a request path.
  static Page page(const QByteArray &path);

  // A request line and headers longer than this are refused.
  static constexpr qsizetype kMaxRequest = 8 * 1024;

 private:
  void onConnection();
  void onData(QTcpSocket *socket);

  QTcpServer m_server;
  QHash<QTcpSocket *, QByteArray> m_requests;
};
