#pragma once

#include "foundation/eventsounds.h"

#include <QObject>
#include <QSet>
#include <QString>

class QThread;

// Qt Multimedia. A file that cannot be played gives the default sound
// ("sounds/default.wav" of the data folder) instead. The sounds play on a
// thread of their own: starting one waits on the audio server (a stream
// made, the one before drained), which must never hold the event loop.
class QtSoundPlayer : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  void play(const QString &path) override;
  // A player's thread was still held by the audio server at its end.
  static bool threadLeft();

  class Effects;

 private:
  // The sound thread starts `path`; with `unlessLast`, not when it was the
  // last sound started.
  void ask(const QString &path, bool unlessLast);

  QThread *m_thread;
  Effects *m_effects;  // lives on m_thread
  // The files started in this turn of the event loop, and the one asked
  // for last; `m_turn` hears the turn's end.
  QSet<QString> m_startedThisTurn;
  QString m_lastOfTurn;
  bool m_turnEnds = false;
  QObject m_turn;
};
