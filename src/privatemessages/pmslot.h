#pragma once

#include "directconnect/directenv.h"
#include "privatemessages/typingsampler.h"
#include "rooms/inputhistory.h"

#include <QObject>
#include <QString>

#include <functional>

class DirectConnection;

// What one conversation keeps apart from its widgets: the partner, the
// member's typing state and its sampler (which tells the partner of every
// change), the partner's typing text, the tab's direct link, and the lines
// that did not go out, for Up to bring back.
class PmSlot : public QObject {
  Q_OBJECT
 public:
  static constexpr const char *kPeerUnknown = "Typing Status: (Unknown?)";

  // `inputLength` reads the conversation's input box for the sampler.
  PmSlot(int slot, const QString &partner, const DirectEnv &env, std::function<qsizetype()> inputLength,
         QObject *parent = nullptr);
  ~PmSlot() override;

  int slot() const { return m_slot; }
  QString partner() const { return m_partner; }
  TypingSampler &typing() { return m_typing; }
  DirectConnection &link() { return *m_link; }
  InputHistory &notSent() { return m_notSent; }

  QString ownTyping() const { return ownTypingText(m_typing.state().status()); }
  QString peerTyping() const { return m_peerTyping; }
  void setPeerTyping(const QString &text);

  // The tab closes: the sampler stops and the link ends, told to the
  // partner where it was still pending unless the program is ending.
  void close(bool tellPartner);

 Q_SIGNALS:
  void ownTypingChanged(const QString &text);
  void peerTypingChanged(const QString &text);

 private:
  void report(OwnTyping status);

  int m_slot;
  QString m_partner;
  DirectEnv m_env;
  TypingSampler m_typing;
  DirectConnection *m_link;
  QString m_peerTyping = QString::fromLatin1(kPeerUnknown);
  InputHistory m_notSent;
};
