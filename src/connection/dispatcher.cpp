#include "connection/dispatcher.h"

#include "foundation/cp1252.h"
#include "foundation/errorlog.h"

#include <exception>

namespace {

constexpr int kFirstTooLarge = 32768;  // type and subtype are signed 16-bit values
constexpr int kDataChars = 30;
constexpr char kMask[] = "********";

int keyOf(int type, int subtype) {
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
  if (handler)
    m_handlers.insert(keyOf(type, subtype), std::move(handler));
  else
    m_handlers.remove(keyOf(type, subtype));
  return true;
}

void Dispatcher::removeHandler(int type, int subtype) {
  m_handlers.remove(keyOf(type, subtype));
}

bool Dispatcher::hasHandler(int type, int subtype) const {
  return m_handlers.contains(keyOf(type, subtype));
}

void Dispatcher::DispatchServerPacket(const ServerPacket &packet) {
  if (packet.type >= kFirstTooLarge || packet.subtype >= kFirstTooLarge) {
    report(Failure{6, QStringLiteral("Overflow (message type or subtype above 32767)")}, packet.type,
           packet.subtype, packet.payload);
    return;
  }
  if (!isCataloguePair(packet.type, packet.subtype)) return;
  // A copy: the handler may replace itself or others while it runs.
  const Handler handler = m_handlers.value(keyOf(packet.type, packet.subtype));
  if (!handler) return;
  StepResult result;
  try {
    result = handler(packet.payload);
  } catch (const std::exception &e) {
    result = Failure{51, QStringLiteral("Internal error (%1)").arg(QString::fromLocal8Bit(e.what()))};
  } catch (...) {
    result = Failure{51, QStringLiteral("Internal error")};
  }
  if (result) report(*result, packet.type, packet.subtype, packet.payload);
}

QString Dispatcher::failureText(const Failure &failure, int type, int subtype, QByteArrayView payload) {
  QByteArray data = maskPasswords(type, subtype, payload).left(kDataChars);
  data.replace('\0', '0');
  return failure.description + QStringLiteral("\r\nData: ") + QString::number(type) + u' ' +
         QString::number(subtype) + u' ' + cp1252::toText(data);
}

void Dispatcher::report(const Failure &failure, int type, int subtype, QByteArrayView payload) {
  if (m_log)
    m_log->ShowErrorLog(failureText(failure, type, subtype, payload), QString::number(failure.number));
}
