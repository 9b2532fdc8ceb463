#pragma once

#include "foundation/netlibrary.h"

#include <curl/curl.h>

#include <optional>

class CurlMulti;

// One GET through libcurl, one transfer per address: curl follows no
// redirect itself but names where one leads, and the next transfer starts
// only if the request allows it (http or https, never from https to http
// unless the caller decides, at most maxRedirects). Curl reads the answer;
// its header callback counts the head against kMaxHead and refuses a
// content coding the caller's Accept-Encoding did not name (only gzip and
// deflate are ever taken) and a body coded more than once, and its write
// callback counts the body against maxBytes, ending the transfer past it,
// and takes at most kTurnBytes in one turn of the event loop, pausing the
// transfer until the next.
// Non-direct requests take the proxy Qt names for the address, as every
// other connection of the program does.
class CurlGet : public HttpReply {
 public:
  // The request starts from the event loop, after the caller has set its callbacks.
  CurlGet(const HttpRequest &request, bool direct, CurlMulti *multi, QObject *parent);
  ~CurlGet() override;

  QUrl url() const override { return m_url; }
  int status() const override { return m_headDone ? m_status : 0; }
  QByteArray reasonPhrase() const override { return m_headDone ? m_reason : QByteArray(); }
  bool hasHeader(const QByteArray &name) const override;
  qint64 contentLength() const override;
  QByteArray readAll() override;
  bool isRunning() const override { return m_running; }
  void abort() override;
  void followRedirect() override;
  Error error() const override { return m_error; }
  QString errorString() const override { return m_errorString; }

  // From CurlMulti, outside curl's callbacks.
  void transferEnded(CURLcode result);
  void deliver();

 private:
  // Body bytes taken in one turn of the event loop, and the room that
  // takes them: a turn ends with the piece that passes kTurnBytes, and curl
  // hands over at most CURL_MAX_WRITE_SIZE at once.
  static constexpr qint64 kTurnBytes = 1024 * 1024;
  static constexpr qint64 kTurnRoom = kTurnBytes + CURL_MAX_WRITE_SIZE;

  enum class Fault {
    None,
    HeadTooLarge,
    TooLarge,
    Redirect,
    Unreadable,
    CodingNotAsked,
    CodingsStacked,
    ProxyRefused,
  };

  static size_t onHeader(char *data, size_t size, size_t count, void *self);
  static size_t onBody(char *data, size_t size, size_t count, void *self);
  size_t header(const char *data, size_t length);
  size_t body(const char *data, size_t length);
  QUrl resolved(const char *location) const;
  bool lengthsAgree() const;
  bool codingsKnown() const;
  QByteArrayList contentCodings() const;
  QByteArray codingNotAsked() const;
  QByteArray codingsStacked() const;
  bool refusedByProxy(long status) const;
  void resume();
  void refill();
  void queue();
  void start();
  bool setProxy();
  void ended(CURLcode result);
  void redirected();
  void follow();
  void finish(Error error, const QString &text);
  void stop();

  HttpRequest m_request;
  // The content codings the body may come in: those the caller's
  // Accept-Encoding names whose expansion the reads bound; when it names
  // none, every such coding.
  std::optional<QByteArrayList> m_codings;
  bool m_direct;
  CurlMulti *m_multi;
  CURL *m_easy;
  curl_slist *m_headers = nullptr;
  char m_curlError[CURL_ERROR_SIZE] = {};
  QString m_proxy;  // "host:port" of the proxy this transfer takes
  // The proxy reads the request itself (plain http, no tunnel), so it may
  // answer in the server's place; with the member's credentials.
  bool m_proxyReads = false;
  bool m_proxyCredentials = false;
  QUrl m_url;
  QUrl m_next;  // where the redirect just seen leads
  bool m_inMulti = false;
  bool m_queued = false;
  bool m_running = true;
  int m_redirects = 0;

  // This transfer's answer.
  qsizetype m_headBytes = 0;
  bool m_atStatusLine = true;
  bool m_headDone = false;
  bool m_headToTell = false;
  int m_status = 0;
  QByteArray m_reason;
  QByteArray m_body;
  QByteArray m_handedOut;  // the buffer readAll() last gave away, shared with its taker
  qint64 m_received = 0;
  qint64 m_arrived = 0;  // body bytes not yet told
  Fault m_fault = Fault::None;
  QByteArray m_refusedCoding;
  long m_proxyStatus = 0;  // the proxy's own refusal
  qint64 m_turnBytes = 0;  // body bytes taken since the caller was last told
  bool m_paused = false;
  bool m_resumeQueued = false;
  bool m_ended = false;
  CURLcode m_result = CURLE_OK;

  Error m_error = Error::None;
  QString m_errorString;
};
