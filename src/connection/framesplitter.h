#pragma once

#include "connection/serverpacket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Cuts the bytes of one connection into whole frames, in order.
//
// Every call decides only on what is buffered at that moment, so a consumer
// may append more bytes and take frames while it is still handling a frame
// it took earlier (a nested arrival): no frame is taken twice and none is
// taken before its last byte is there. Taking a frame costs the same however
// much is buffered behind it.
class FrameSplitter {
 public:
  enum class Status { Frame, NeedMore, Damaged };

  explicit FrameSplitter(int tag = frame::kDefaultTag);

  void append(QByteArrayView bytes);
  // Takes the next whole frame into `packet`. Damaged is final until reset():
  // the stream does not start with "*" and the tag, or declares a payload
  // over frame::kMaxPayload.
  Status next(ServerPacket &packet);

  // What is buffered and not yet taken, for a look before framing starts
  // (the proxy's reply), and a way to drop such bytes.
  QByteArrayView pending() const { return QByteArrayView(m_buf).sliced(m_head); }
  void discard(qsizetype n);

  bool damaged() const { return !m_damage.isEmpty(); }
  QString damageReason() const { return m_damage; }
  void reset();

 private:
  Status fail(QString reason);

  QByteArray m_buf;
  qsizetype m_head = 0;  // first byte not yet taken
  char m_tag;
  QString m_damage;
};
