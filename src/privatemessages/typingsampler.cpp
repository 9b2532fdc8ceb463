/*
 * Turns the length of an input box, read on a timer, into a typing status. Each tick passes the
 * length to TypingState::sample(), and statusChanged goes out only when the status differs from
 * the one before.
 */
#include "privatemessages/typingsampler.h"

#include "foundation/clock.h"

QString ownTypingText(OwnTyping status) {
  switch (status) {
    case OwnTyping::Typing:
      return QStringLiteral("My Status: (Typing..)");
    case OwnTyping::BackSpacing:
      return QStringLiteral("My Status: (BackSpacing..)");
    case OwnTyping::Nothing:
      return QStringLiteral("My Status: (Nothing..)");
    case OwnTyping::Entered:
      return QStringLiteral("My Status: (Entered Text..)");
    case OwnTyping::Unknown:
      break;
  }
  return QStringLiteral("My Status: (Unknown?)");
}

out::TypingCode typingCodeOf(OwnTyping status) {
  switch (status) {
    case OwnTyping::Typing:
      return out::TypingCode::Typing;
    case OwnTyping::BackSpacing:
      return out::TypingCode::BackSpacing;
    case OwnTyping::Nothing:
      return out::TypingCode::Nothing;
    default:
      // Unknown shares the code of Entered; sample() never yields Unknown, so a sampler does not
      // report it.
      return out::TypingCode::Entered;
  }
}

bool TypingState::sample(qsizetype length) {
  OwnTyping next;
  // Lengths 3, 3, 2, 2 from a fresh state give Typing, Entered, BackSpacing, Entered: a length
  // that has not moved since the last sample means the text is resting.
  if (length > m_lastLength) {
    m_lastLength = length;
    next = OwnTyping::Typing;
  } else if (length != 0 && m_lastLength > length) {
    m_lastLength = length;
    next = OwnTyping::BackSpacing;
  } else if (length != 0) {
    next = OwnTyping::Entered;
  } else {
    // The length seen last stays: a box emptied by hand and typed into
    // again reads as shrinking first.
    next = OwnTyping::Nothing;
  }
  if (next == m_status) return false;
  m_status = next;
  return true;
}

TypingSampler::TypingSampler(std::function<qsizetype()> inputLength, QObject *parent)
    : QObject(parent), m_length(std::move(inputLength)) {
  connect(&m_timer, &QTimer::timeout, this, &TypingSampler::tick);
}

void TypingSampler::start() {
  m_timer.start(Clock::interval(kSampleMs));
}

void TypingSampler::tick() {
  // Without a reader the box counts as empty.
  if (m_state.sample(m_length ? m_length() : 0)) Q_EMIT statusChanged(m_state.status());
}
