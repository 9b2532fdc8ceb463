/*
 * Looks up the handler for a message's type and subtype, runs it, and turns a returned failure or
 * a thrown exception into one log entry. Handlers may register, remove or dispatch while they run:
 * a count of running calls and a list of retired handlers keep replaced ones alive until the
 * outermost call ends. Payload text passes through the masking step before it is logged.
 */
#include "connection/dispatcher.h"

#include "foundation/cp1252.h"
#include "foundation/errorlog.h"

#include <exception>

namespace {

constexpr int kFirstTooLarge = 32768;  // type and subtype are signed 16-bit values
constexpr int kDataChars = 30;
constexpr char kMask[] = "********";

int keyOf(int type, int subtype) {
  // Unique while the subtype stays within 0 to 65535; the catalogue check keeps stored pairs far
  // below that. 1/9 gives 65545.
  return type * 65536 + subtype;
}

// The password of 1/9 (the whole payload) and of 3/3 (nick ";" password ":"
// message) never reaches the log; a fixed mask also hides its length.
QByteArray maskPasswords(int type, int subtype, QByteArrayView payload) {
  if (type == 1 && subtype == 9) return payload.isEmpty() ? QByteArray() : QByteArray(kMask);
  if (type == 3 && subtype == 3) {
    qsizetype colon = payload.indexOf(':');
    if (colon < 0) colon = payload.size();
    const QByteArrayView credentials = payload.first(colon);
    const qsizetype semi = credentials.indexOf(';');
    // Without ";" the part before ":" may still be a password: hide all of it.
    const qsizetype from = semi < 0 ? 0 : semi + 1;
    // With "bob;pw:hi" this keeps "bob;", the mask replaces "pw", and ":hi" follows. An empty
    // password gets no mask.
    QByteArray out = payload.first(from).toByteArray();
    if (colon > from) out += kMask;
    out += payload.sliced(colon).toByteArray();
    return out;
  }
  return payload.toByteArray();
}

}  // namespace

bool Dispatcher::isCataloguePair(int type, int subtype) {
  switch (type) {
    case 1:
      return subtype >= 1 && subtype <= 18;
    case 2:
      return subtype >= 1 && subtype <= 20 && subtype != 6;
    case 3:
      return subtype >= 1 && subtype <= 3;
    case 4:
      return subtype >= 1 && subtype <= 3;
    case 6:
      return subtype == 1;
    case 7:
      return subtype >= 1 && subtype <= 16;
    default:
      return false;
  }
}

bool Dispatcher::setHandler(int type, int subtype, Handler handler) {
  if (!isCataloguePair(type, subtype)) return false;
  if (!handler) {
    removeHandler(type, subtype);
    return true;
  }
  // For a new pair this creates an empty slot, which retire() ignores.
  auto &slot = m_handlers[keyOf(type, subtype)];
  retire(std::move(slot));
  slot = std::make_unique<Handler>(std::move(handler));
  return true;
}

void Dispatcher::removeHandler(int type, int subtype) {
  const auto it = m_handlers.find(keyOf(type, subtype));
  if (it == m_handlers.end()) return;
  retire(std::move(it->second));
  m_handlers.erase(it);
}

bool Dispatcher::hasHandler(int type, int subtype) const {
  return m_handlers.count(keyOf(type, subtype)) != 0;
}

void Dispatcher::retire(std::unique_ptr<Handler> handler) {
  // With no handler running, nothing is kept and the old handler is destroyed on return.
  if (handler && m_running > 0) m_retired.push_back(std::move(handler));
}

void Dispatcher::DispatchServerPacket(const ServerPacket &packet) {
  DispatchServerPacket(packet.type, packet.subtype, packet.payload);
}

void Dispatcher::DispatchServerPacket(int type, int subtype, QByteArrayView payload) {
  // Checked before the catalogue, so such a pair is reported, where other unknown pairs are
  // dropped silently.
  if (type >= kFirstTooLarge || subtype >= kFirstTooLarge) {
    report(Failure{6, QStringLiteral("Overflow (message type or subtype above 32767)")}, type, subtype,
           payload);
    return;
  }
  if (!isCataloguePair(type, subtype)) return;
  const auto it = m_handlers.find(keyOf(type, subtype));
  if (it == m_handlers.end()) return;
  // Stays alive while it runs, even if it replaces itself or others.
  const Handler &handler = *it->second;
  StepResult result;
  ++m_running;
  try {
    result = handler(payload);
  } catch (const std::exception &e) {
    result = Failure{51, QStringLiteral("Internal error (%1)").arg(QString::fromLocal8Bit(e.what()))};
  } catch (...) {
    result = Failure{51, QStringLiteral("Internal error")};
  }
  // Both catch blocks let control reach this line, so a throwing handler still brings the count
  // down. A nested call only lowers it, for example from 2 to 1, and leaves the retired handlers
  // to the outer one.
  if (--m_running == 0) m_retired.clear();
  if (result) report(*result, type, subtype, payload);
}

// Masking can lengthen the text, as a one-letter password becomes eight characters, so it is cut
// to 30 again afterwards.
QString Dispatcher::failureText(const Failure &failure, int type, int subtype, QByteArrayView payload) {
  // Only what is shown is copied: a cut before the masking hides no less.
  QByteArray data = maskPasswords(type, subtype, payload.first(qMin<qsizetype>(payload.size(), kDataChars)))
                        .left(kDataChars);
  data.replace('\0', '0');
  return failure.description + QStringLiteral("\r\nData: ") + QString::number(type) + u' ' +
         QString::number(subtype) + u' ' + cp1252::toText(data);
}

void Dispatcher::report(const Failure &failure, int type, int subtype, QByteArrayView payload) {
  if (m_log)
    m_log->ShowErrorLog(failureText(failure, type, subtype, payload), QString::number(failure.number));
}
