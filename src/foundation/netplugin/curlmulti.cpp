/*
 * Runs libcurl transfers from Qt's event loop. Curl tells onSocket which sockets to watch and
 * onTimer when it wants to be woken; the notifiers and the timer then lead to act, which lets curl
 * work and collects the transfers that have ended. Each result goes to the CurlGet stored in the
 * easy handle, and deliver runs the queued reports once curl has returned. Without a multi handle,
 * add returns false and the rest does nothing.
 */
#include "foundation/netplugin/curlmulti.h"

#include "foundation/netplugin/curlget.h"

#include <QSocketNotifier>

namespace {

bool initialised() {
  // Once per process; libcurl's own set-up (TLS included) is thread-safe here.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

}  // namespace

CurlMulti::CurlMulti(QObject *parent) : QObject(parent), m_multi(initialised() ? curl_multi_init() : nullptr) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
  if (!m_multi) return;
  curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
  curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
  curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

CurlMulti::~CurlMulti() {
  if (m_multi) {
    // Curl closes what it still holds; nobody watches any more.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, nullptr);
    curl_multi_cleanup(m_multi);
  }
}

bool CurlMulti::add(CURL *easy) {
  return m_multi && curl_multi_add_handle(m_multi, easy) == CURLM_OK;
}

void CurlMulti::remove(CURL *easy) {
  if (m_multi) curl_multi_remove_handle(m_multi, easy);
}

void CurlMulti::pending(CurlGet *get) {
  m_pending.append(get);
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *) {
  static_cast<CurlMulti *>(self)->watch(socket, what);
  return 0;
}

// A negative wait means curl wants no timer. The cap of 24 hours is 86,400,000 ms, which fits the
// int the timer is given even where a long is wider.
int CurlMulti::onTimer(CURLM *, long ms, void *self) {
  auto *multi = static_cast<CurlMulti *>(self);
  // Curl may not be called again from inside this callback: even a time-out
  // of 0 runs from the event loop.
  if (ms < 0)
    multi->m_timer.stop();
  else
    multi->m_timer.start(int(qMin<long>(ms, 24L * 3600 * 1000)));
  return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what) {
  if (what == CURL_POLL_REMOVE) {
    const auto found = m_sockets.find(socket);
    // Curl may drop a socket that has no entry here; there is nothing to undo then.
    if (found == m_sockets.end()) return;
    // One of them may be the notifier whose signal is running now.
    for (std::unique_ptr<QSocketNotifier> *n : {&found->second.read, &found->second.write}) {
      if (!*n) continue;
      (*n)->setEnabled(false);
      n->release()->deleteLater();
    }
    m_sockets.erase(found);
    return;
  }
  Watch &w = m_sockets[socket];
  const auto arm = [&](std::unique_ptr<QSocketNotifier> &n, QSocketNotifier::Type type, bool on, int event) {
    // A notifier is made when its direction is first wanted and afterwards only switched: going
    // from CURL_POLL_INOUT to CURL_POLL_IN keeps the write notifier but disables it, as a writable
    // socket would otherwise wake the loop again and again.
    if (!n && !on) return;
    if (!n) {
      n = std::make_unique<QSocketNotifier>(qintptr(socket), type);
      connect(n.get(), &QSocketNotifier::activated, this, [this, socket, event] { act(socket, event); });
    }
    n->setEnabled(on);
  };
  arm(w.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT, CURL_CSELECT_IN);
  arm(w.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT, CURL_CSELECT_OUT);
}

void CurlMulti::act(curl_socket_t socket, int events) {
  if (!m_multi) return;
  int running = 0;
  curl_multi_socket_action(m_multi, socket, events, &running);
  int left = 0;
  // One call can end several transfers, so the queue is read until it is empty.
  while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Both values are copied out first, because removing the handle below frees the message.
    CURL *easy = message->easy_handle;
    const CURLcode result = message->data.result;
    CurlGet *get = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &get);
    curl_multi_remove_handle(m_multi, easy);  // `message` is gone from here on
    if (get) get->transferEnded(result);
  }
  deliver();
}

void CurlMulti::deliver() {
  const QPointer<CurlMulti> alive(this);
  while (alive && !m_pending.isEmpty()) {
    // Taken off the list before the call, so a report queued meanwhile is handled by this same
    // loop. A CurlGet deleted while it waited reads as null and is skipped.
    const QPointer<CurlGet> get = m_pending.takeFirst();
    if (get) get->deliver();
  }
}
