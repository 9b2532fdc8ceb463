#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class HttpClient;
class HttpReply;

// Fetches one web page at a time (a new fetch drops the one running) and
// hands back its text. Only http and https are fetched, redirects may not
// leave them, a page larger than kMaxBytes is refused, as is one whose
// header passes the network library's bound, and a fetch that hears nothing
// for kStallMs fails ("Timed out").
class PageFetcher : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
  static constexpr int kStallMs = 20000;

  explicit PageFetcher(QObject *parent = nullptr);

  void fetch(const QUrl &address);
  bool busy() const { return !m_reply.isNull(); }

 Q_SIGNALS:
  // `address` is where the page really came from, after redirects.
  void fetched(const QString &html, const QUrl &address);
  void failed(const QString &error, const QUrl &address);

 private:
  void finish(HttpReply *reply);

  HttpClient *m_client = nullptr;  // a child, made at the first fetch()
  QPointer<HttpReply> m_reply;
};
