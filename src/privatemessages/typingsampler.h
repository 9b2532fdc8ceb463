#pragma once

#include "connection/outrooms.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The member's own typing status in one conversation, as its status label
// shows it and the partner is told.
enum class OwnTyping { Unknown, Typing, BackSpacing, Nothing, Entered };

// "My Status: (Typing..)" and its kin; "My Status: (Unknown?)" before the
// first sample.
QString ownTypingText(OwnTyping status);
// The code the partner is sent for a status.
out::TypingCode typingCodeOf(OwnTyping status);

// The typing state machine: each sample compares the input's length with
// the length seen at the last growth or shrink.
class TypingState {
 public:
  // One sample of the input's length; true when the status changed, which
  // is when the partner is told.
  bool sample(qsizetype length);
  // A message went out: the box is empty and the next sample says so.
  void sent() { m_lastLength = 0; }

  OwnTyping status() const { return m_status; }
  qsizetype lastLength() const { return m_lastLength; }

 private:
  qsizetype m_lastLength = 0;
  OwnTyping m_status = OwnTyping::Unknown;
};

// Samples one conversation's input every 400 ms for as long as the
// conversation is open, selected or not, and reports each change once.
class TypingSampler : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSampleMs = 400;

  // `inputLength` reads the input box's length at each tick.
  explicit TypingSampler(std::function<qsizetype()> inputLength, QObject *parent = nullptr);

  void start();
  void stop() { m_timer.stop(); }
  bool running() const { return m_timer.isActive(); }
  // One tick, public so tests take them one at a time.
  void tick();
  void sent() { m_state.sent(); }
  const TypingState &state() const { return m_state; }

 Q_SIGNALS:
  // The status changed: its label shows it, the partner is told.
  void statusChanged(OwnTyping status);

 private:
  std::function<qsizetype()> m_length;
  TypingState m_state;
  QTimer m_timer;
};
