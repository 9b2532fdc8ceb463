#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <curl/curl.h>

#include <memory>
#include <unordered_map>

class CurlGet;
class QSocketNotifier;

// libcurl's multi interface driven by the event loop: a socket notifier for
// each socket curl names and a timer for its time-outs, so no transfer ever
// waits on the UI thread. Curl calls back only inside curl_multi_socket_action;
// what a transfer has to tell its caller waits until that call has returned,
// since nothing may remove or add a transfer from inside curl.
class CurlMulti : public QObject {
 public:
  explicit CurlMulti(QObject *parent);
  ~CurlMulti() override;

  // `easy` runs from the next turn of the event loop; its CURLOPT_PRIVATE
  // is its CurlGet.
  bool add(CURL *easy);
  void remove(CURL *easy);
  // `get` has something to tell (called from curl's callbacks).
  void pending(CurlGet *get);

 private:
  struct Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };

  static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
  static int onTimer(CURLM *multi, long ms, void *self);
  void watch(curl_socket_t socket, int what);
  void act(curl_socket_t socket, int events);
  void deliver();

  CURLM *m_multi;
  QTimer m_timer;
  std::unordered_map<curl_socket_t, Watch> m_sockets;
  QList<QPointer<CurlGet>> m_pending;
};
