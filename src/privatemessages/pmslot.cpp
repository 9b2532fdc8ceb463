#include "privatemessages/pmslot.h"

#include "directconnect/directconnection.h"
#include "foundation/cp1252.h"

PmSlot::PmSlot(int slot, const QString &partner, const DirectEnv &env, std::function<qsizetype()> inputLength,
               QObject *parent)
    : QObject(parent),
      m_slot(slot),
      m_partner(partner),
      m_env(env),
      m_typing(std::move(inputLength), this),
      m_link(new DirectConnection(partner, env, this)) {
  connect(&m_typing, &TypingSampler::statusChanged, this, &PmSlot::report);
}

PmSlot::~PmSlot() = default;

void PmSlot::setPeerTyping(const QString &text) {
  if (text == m_peerTyping) return;
  m_peerTyping = text;
  Q_EMIT peerTypingChanged(text);
}

void PmSlot::report(OwnTyping status) {
  Q_EMIT ownTypingChanged(ownTypingText(status));
  // A nick the wire cannot carry gets no report; a box every 400 ms would
  // say nothing the member can act on.
  if (m_partner.isEmpty() || cp1252::firstUnsendable(m_partner)) return;
  if (m_env.SendPacket) m_env.SendPacket(out::PmSendTyping(m_partner, typingCodeOf(status)));
}

void PmSlot::close(bool tellPartner) {
  m_typing.stop();
  m_link->AboutToClose(tellPartner);
}
