#pragma once

#include "connection/serverpacket.h"
#include "connection/wirefields.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class ErrorLog;

// Routes every whole server message to the one handler registered for its
// (type, subtype). Subsystems register the messages they own when the
// program starts; a catalogue pair without a handler is received and
// ignored, and a pair outside the catalogue is ignored too.
//
// A handler that fails is reported with one error-log entry and the next
// message is handled as usual: the frame was already taken from the
// stream, so the stream stays in step. Handlers may be re-entered.
class Dispatcher {
 public:
  using Handler = std::function<StepResult(QByteArrayView payload)>;

  explicit Dispatcher(ErrorLog *log = nullptr) : m_log(log) {}
  void setErrorLog(ErrorLog *log) { m_log = log; }

  // Replaces the pair's handler; false for a pair outside the catalogue.
  bool setHandler(int type, int subtype, Handler handler);
  void removeHandler(int type, int subtype);
  bool hasHandler(int type, int subtype) const;

  // Registers a typed handler: the message's parser runs first; a refused
  // payload never reaches `f`. `f` returns void or StepResult. When `f`
  // fails on what a failed parse gave, the message's one entry tells both.
  template <typename Msg, typename F>
  bool on(F f) {
    return setHandler(Msg::kType, Msg::kSubtype,
                      [this, f = std::move(f)](QByteArrayView payload) { return apply<Msg>(f, payload); });
  }
  // The same behind a gate: `concerns` sees the payload first, and a
  // message it turns away is dropped unread, a malformed one included.
  template <typename Msg, typename F, typename G>
  bool on(F f, G concerns) {
    return setHandler(Msg::kType, Msg::kSubtype,
                      [this, f = std::move(f), concerns = std::move(concerns)](QByteArrayView payload) {
                        return concerns(payload) ? apply<Msg>(f, payload) : StepResult();
                      });
  }

  // The sixty (type, subtype) pairs the client handles.
  static bool isCataloguePair(int type, int subtype);

  void DispatchServerPacket(const ServerPacket &packet);
  // The same for a frame read in place; nothing is copied or allocated on
  // the way to the handler.
  void DispatchServerPacket(int type, int subtype, QByteArrayView payload);

  // The error-log text of a failed message: description, CR LF, "Data: ",
  // type, subtype and the first 30 payload characters with code 0 shown as
  // "0". Passwords (1/9, 3/3) are masked.
  static QString failureText(const Failure &failure, int type, int subtype, QByteArrayView payload);

 private:
  template <typename Msg, typename F>
  StepResult apply(F &f, QByteArrayView payload) {
    Parsed<Msg> parsed = Msg::parse(payload);
    if (parsed.value) {
      if constexpr (std::is_void_v<std::invoke_result_t<F &, const Msg &>>) {
        f(*parsed.value);
      } else if (StepResult r = f(*parsed.value)) {
        if (!parsed.failure) return r;
        return Failure::both(*parsed.failure, *r);
      }
    }
    return parsed.failure;
  }

  void report(const Failure &failure, int type, int subtype, QByteArrayView payload);

  // A handler replaced or removed while handlers run is kept until the
  // outermost one returns: it may be the one running.
  void retire(std::unique_ptr<Handler> handler);

  ErrorLog *m_log = nullptr;
  std::unordered_map<int, std::unique_ptr<Handler>> m_handlers;  // key: type * 65536 + subtype
  std::vector<std::unique_ptr<Handler>> m_retired;
  int m_running = 0;
};
