#include "foundation/mediaplugin/qtsoundplayer.h"

#include "foundation/utilities.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The effects, each made, started and stopped on the sound thread, and the
// starts asked for that it has not taken yet.
class QtSoundPlayer::Effects : public QObject {
 public:
  struct Start {
    QString path;
    bool unlessLast = false;
  };

  // From the UI thread. Past kWaiting starts not yet taken (an audio server
  // that does not answer) the oldest go: each would cut off the one before
  // it long before it is heard.
  void ask(Start start) {
    bool wake = false;
    {
      QMutexLocker lock(&m_lock);
      if (m_waiting.size() >= kWaiting) m_waiting.pop_front();
      m_waiting.push_back(std::move(start));
      wake = !std::exchange(m_woken, true);
    }
    if (wake) QMetaObject::invokeMethod(this, &Effects::takeWaiting, Qt::QueuedConnection);
  }

  // On the sound thread, last: the effects go before the thread ends.
  void end() {
    m_playing = nullptr;
    m_effects.clear();
    QThread::currentThread()->quit();
  }

 private:
  void takeWaiting() {
    std::deque<Start> starts;
    {
      QMutexLocker lock(&m_lock);
      starts.swap(m_waiting);
      m_woken = false;
    }
    for (const Start &s : starts) {
      // The turn's end leaves the last file asked for alone, also when the
      // default plays in its stead.
      if (s.unlessLast && s.path == m_lastStarted) continue;
      m_lastStarted = s.path;
      QSoundEffect *effect = effectFor(s.path);
      if (effect->status() == QSoundEffect::Error) {
        // Tried again, as a file may have been put right since.
        effect->setSource(QUrl());
        effect->setSource(QUrl::fromLocalFile(s.path));
      }
      start(effect);  // starts once the file is loaded
    }
  }

  QSoundEffect *effectFor(const QString &path) {
    auto it =
        std::find_if(m_effects.begin(), m_effects.end(), [&](const auto &e) { return e.first == path; });
    if (it != m_effects.end()) {
      // Most recently played last.
      std::rotate(it, it + 1, m_effects.end());
      return m_effects.back().second.get();
    }
    if (m_effects.size() >= kFiles) {
      if (m_playing == m_effects.front().second.get()) m_playing = nullptr;
      m_effects.erase(m_effects.begin());
    }
    // Made on first use: the audio backend starts only when a sound plays.
    auto effect = std::make_unique<QSoundEffect>();
    QSoundEffect *made = effect.get();
    QObject::connect(made, &QSoundEffect::statusChanged, made, [this, made] {
      if (made->status() == QSoundEffect::Error) fallBack(made);
    });
    made->setSource(QUrl::fromLocalFile(path));
    m_effects.emplace_back(path, std::move(effect));
    return made;
  }

  void start(QSoundEffect *effect) {
    // A new sound cuts off the one playing.
    if (m_playing && m_playing != effect) m_playing->stop();
    m_playing = effect;
    // Its file may have failed already, while it was given: Qt's loading
    // thread can finish before setSource returns.
    if (effect->status() == QSoundEffect::Error) {
      fallBack(effect);
      return;
    }
    effect->stop();
    effect->play();
  }

  void fallBack(QSoundEffect *failed) {
    // Only for the sound last asked for, and never for the default itself.
    if (failed != m_playing) return;
    const QString fallback = DefaultSoundPath();
    if (failed->source() == QUrl::fromLocalFile(fallback) || !FileExists(fallback)) return;
    start(effectFor(fallback));
  }

  // One effect per file, each loaded once: giving an effect another file
  // makes Qt load it on a thread of its own and wait for the last one, at
  // every sound. The event sounds and the default are at most sixteen
  // files; the least recently played goes first past that.
  static constexpr std::size_t kFiles = 16;
  static constexpr std::size_t kWaiting = 32;
  std::vector<std::pair<QString, std::unique_ptr<QSoundEffect>>> m_effects;
  QSoundEffect *m_playing = nullptr;
  QString m_lastStarted;  // the file of the last start taken

  QMutex m_lock;
  std::deque<Start> m_waiting;
  bool m_woken = false;  // a takeWaiting is on its way
};

namespace {

// How long the program's end waits for the sound thread: an audio server
// that does not answer keeps it. With the rest of the end, the program is
// gone within 2 s of being told to end.
constexpr int kEndWaitMs = 1500;

bool g_threadLeft = false;

}  // namespace

QtSoundPlayer::QtSoundPlayer() : m_thread(new QThread), m_effects(new Effects) {
  m_thread->setObjectName(QStringLiteral("Sounds"));
  m_effects->moveToThread(m_thread);
  m_thread->start();
}

QtSoundPlayer::~QtSoundPlayer() {
  Effects *effects = m_effects;
  QMetaObject::invokeMethod(
      effects,
      [effects] {
        effects->end();
        effects->deleteLater();  // as the thread ends
      },
      Qt::QueuedConnection);
  // A thread still held by the audio server is left to the process's end,
  // which then skips the library's teardown (threadLeft).
  if (m_thread->wait(QDeadlineTimer(kEndWaitMs)))
    delete m_thread;
  else
    g_threadLeft = true;
}

bool QtSoundPlayer::threadLeft() {
  return g_threadLeft;
}

void QtSoundPlayer::play(const QString &path) {
  // Sounds of one turn of the event loop cut each other off long before any
  // is heard, and each start costs the audio server a stream: a file starts
  // once a turn, and the turn ends with the last sound asked for playing.
  m_lastOfTurn = path;
  if (!m_turnEnds) {
    m_turnEnds = true;
    QMetaObject::invokeMethod(
        &m_turn,
        [this] {
          m_turnEnds = false;
          m_startedThisTurn.clear();
          const QString last = std::exchange(m_lastOfTurn, QString());
          if (!last.isEmpty()) ask(last, true);
        },
        Qt::QueuedConnection);
  }
  if (m_startedThisTurn.contains(path)) return;
  m_startedThisTurn.insert(path);
  ask(path, false);
}

void QtSoundPlayer::ask(const QString &path, bool unlessLast) {
  m_effects->ask({path, unlessLast});
}
