// The table's sounds through the client as the program builds it: the
// registry's table window, the event sounds and the player of the media
// library. Hand after hand in a burst, each sound still starts playing (or
// is dropped by its row's rule), cutting off the one before, and none of
// them starts a thread.
#include "foundation/eventsounds.h"
#include "foundation/windows/pluginsoundplayer.h"
#include "poker/windows/game.h"
#include "support/scaledclock.h"
#include "support/soundingclient.h"
#include "support/testhelpers.h"
#include "support/threadstarts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSoundEffect>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

// Qt's hook for watching every signal of the process, as QtTest's signal
// dumper does.
struct QSignalSpyCallbackSet {
  using BeginCallback = void (*)(QObject *caller, int signalOrMethodIndex, void **argv);
  using EndCallback = void (*)(QObject *caller, int signalOrMethodIndex);
  BeginCallback signal_begin_callback, slot_begin_callback;
  EndCallback signal_end_callback, slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

// A list of file names as one readable line in a failure.
std::string names(const QStringList &list) {
  return list.join(u' ').toStdString();
}

// Which files the media library's sound effects start, seen from Qt's side:
// every signal of an effect tells whether it plays now. The effects play on
// a thread of their own, which goes on reporting (a file loaded, a sound
// cut off) while a watch ends: the reports and the watch's end take one
// lock that outlives every watch, so a watch goes only between reports.
// Qt's hook stays set once set: an emission reads it twice, and one taken
// away in between is followed as null (on Qt's loading thread, say).
class EffectWatch {
 public:
  EffectWatch() {
    QMutexLocker lock(&s_lock);
    s_watch = this;
    s_hold = Hold::None;
    qt_register_signal_spy_callbacks(&s_callbacks);
  }
  ~EffectWatch() {
    QMutexLocker lock(&s_lock);
    s_watch = nullptr;
  }
  EffectWatch(const EffectWatch &) = delete;
  EffectWatch &operator=(const EffectWatch &) = delete;

  // The file of each start, in order.
  QStringList started() const {
    QMutexLocker lock(&s_lock);
    return m_started;
  }
  // The most effects that played at the same time.
  int mostAtOnce() const {
    QMutexLocker lock(&s_lock);
    return m_mostAtOnce;
  }

  // The next report stops before it is noted, as a loaded machine can stop
  // the sound thread there, until the test lets it go on; it goes on a
  // moment later, by when the test has ended the watch.
  static void holdNextReport() { s_hold = Hold::Next; }
  static bool reportHeld() { return s_hold == Hold::Held; }
  static void letReportGoOn() { s_hold = Hold::None; }

 private:
  static void signal(QObject *caller, int, void **) {
    auto *effect = qobject_cast<QSoundEffect *>(caller);
    if (!effect) return;
    QMutexLocker lock(&s_lock);
    if (!s_watch) return;
    hold();
    EffectWatch &w = *s_watch;
    bool &was = w.m_playing[effect];
    if (effect->isPlaying() && !was)
      w.m_started << QFileInfo(effect->source().toLocalFile()).completeBaseName();
    was = effect->isPlaying();
    w.m_mostAtOnce =
        std::max(w.m_mostAtOnce, static_cast<int>(std::count(w.m_playing.begin(), w.m_playing.end(), true)));
  }

  static void hold() {
    Hold next = Hold::Next;
    if (!s_hold.compare_exchange_strong(next, Hold::Held)) return;
    const QDeadlineTimer deadline(10000);
    while (s_hold == Hold::Held && !deadline.hasExpired()) QThread::msleep(1);
    QThread::msleep(20);
  }

  // Qt reads the callbacks all through an emission, which may still be on
  // its way on another thread when the watch ends.
  static inline QSignalSpyCallbackSet s_callbacks{&EffectWatch::signal, nullptr, nullptr, nullptr};
  static inline QBasicMutex s_lock;
  static inline EffectWatch *s_watch = nullptr;
  enum class Hold { None, Next, Held };
  static inline std::atomic<Hold> s_hold = Hold::None;  // read without the lock, which a held report has
  QHash<QSoundEffect *, bool> m_playing;
  QStringList m_started;
  int m_mostAtOnce = 0;
};

// The program's player, with what it was asked to play noted on the way.
struct TapPlayer : SoundPlayer {
  void play(const QString &path) override {
    played << QFileInfo(path).completeBaseName();
    real.play(path);
  }
  PluginSoundPlayer real;
  QStringList played;
};

struct Client : SoundingClient {
  Client() : Client(new TapPlayer) {}
  void receive(int subtype, const QList<QByteArray> &fields) {
    net->dispatcher.DispatchServerPacket(7, subtype, fields.join('\x01'));
  }
  // Table1, with this member on seat 1 and Bob on seat 2.
  bool openTable() {
    receive(1, tableWithBob());
    return windows->loadedTables().size() == 1;
  }

  TapPlayer *tap;

 private:
  explicit Client(TapPlayer *player) : SoundingClient(std::unique_ptr<SoundPlayer>(player)), tap(player) {
    EXPECT_TRUE(soundsWritten);
  }
};

QByteArray card(int n) {
  return QByteArray::number(n % 52 + 1);
}

// A hand as a seated member gets it, each frame handled as it comes: the
// deal, a raise and a call, the board, the pot and the winner.
void playHand(Client &c, int i) {
  const QByteArray t = "Table1";
  c.receive(11, {t});
  c.receive(6, {t, card(i), card(i + 1), "0", "1"});
  c.receive(9, {t, "20", "Bob", "Raise"});
  c.receive(9, {t, "20", "Me", "Call"});
  c.receive(7, {t, "1", card(i + 2), card(i + 3), card(i + 4)});
  c.receive(7, {t, "2", card(i + 5)});
  c.receive(7, {t, "3", card(i + 6)});
  c.receive(8, {t, "40"});
  c.receive(14, {t, "Bob wins 40"});
}

TEST(TableSounds, ABurstOfHandsPlaysEverySoundWithoutAThreadForEach) {
  constexpr int kHands = 100;
  // The files are loaded and the audio back end starts once: a handful of
  // threads in all, where a thread per sound would make hundreds.
  constexpr int kThreadsAtMost = 8;
  struct Case {
    const char *what;
    std::function<void(Client &)> set;
    QStringList perHand;  // what each hand asks the player for
  };
  const Case cases[] = {
      {"every sound on", [](Client &) {}, {"them_deal", "them_bet", "them_check"}},
      {"the check/call row switched off",
       [](Client &c) { c.sounds->disableRow(11); },
       {"them_deal", "them_bet"}},
      {"Play Sounds off", [](Client &c) { c.settings.setCheck(&ChatSettings::Play, 0); }, {}},
  };
  for (const Case &k : cases) {
    // The deal's later cards come after pauses: far off, so that each hand
    // asks for the sounds of its frames only, however long the machine
    // holds the loop before the next hand clears the table.
    const ScaledClock slowSteps(1000);
    Client c;
    EffectWatch watch;
    k.set(c);
    ASSERT_TRUE(c.openTable()) << k.what;
    const int threadsBefore = threadStarts();
    QStringList expected;
    for (int i = 0; i < kHands; ++i) {
      playHand(c, i);
      expected += k.perHand;
      // The loop turns between hands, as between reads from the server:
      // the files load and the sounds start meanwhile, on their thread.
      QCoreApplication::processEvents();
      ASSERT_TRUE(waitUntil([&] { return watch.started().size() >= expected.size(); }))
          << k.what << ' ' << i << ": " << names(watch.started());
    }
    EXPECT_EQ(names(c.tap->played), names(expected)) << k.what;
    EXPECT_EQ(names(watch.started()), names(expected)) << k.what;
    EXPECT_LE(watch.mostAtOnce(), 1) << k.what << ": a new sound cuts off the one playing";
    EXPECT_EQ(c.tap->real.isLoaded(), !k.perHand.isEmpty())
        << k.what << ": " << c.tap->real.errorString().toStdString();
    EXPECT_LE(threadStarts() - threadsBefore, kThreadsAtMost) << k.what;
  }
}

// Sounds asked for in one turn of the event loop cut each other off before
// any is heard: each file starts once in the turn, and the turn ends with
// the sound asked for last playing.
TEST(TableSounds, ATurnStartsEachFileOnceAndEndsWithTheLastSoundAskedFor) {
  struct Case {
    const char *what;
    std::function<void(Client &)> turn;
    QStringList started;
  };
  const Case cases[] = {
      {"two hands in one turn",
       [](Client &c) {
         playHand(c, 0);
         playHand(c, 1);
       },
       {"them_deal", "them_bet", "them_check"}},
      {"a hand and a raise after it",
       [](Client &c) {
         playHand(c, 0);
         c.receive(9, {"Table1", "20", "Bob", "Raise"});
       },
       {"them_deal", "them_bet", "them_check", "them_bet"}},
  };
  for (const Case &k : cases) {
    // The deal's later cards come after pauses: far off, so that only what
    // the turn asked for starts, however long the machine takes to look.
    const ScaledClock slowSteps(1000);
    Client c;
    EffectWatch watch;
    ASSERT_TRUE(c.openTable()) << k.what;
    k.turn(c);
    EXPECT_TRUE(waitUntil([&] { return watch.started().size() >= k.started.size(); })) << k.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(names(watch.started()), names(k.started)) << k.what;
    EXPECT_LE(watch.mostAtOnce(), 1) << k.what;
  }
}

// A file that cannot be played gives the default sound instead, at every
// try, and plays itself once it was put right. The turn's end does not try
// the file again when its default already plays, even when the sound thread
// heard of the failure before the UI thread reached the turn's end. The
// test's end does not wait for the sound thread, which may still be
// reporting the last sound.
TEST(TableSounds, ARaiseWhoseFileCannotBePlayedGivesTheDefaultSoundEachTime) {
  struct Case {
    const char *what;
    bool loopHeld;          // the UI thread is busy until the default has started
    bool endWhileReported;  // the case ends while the sound thread reports
  };
  const Case cases[] = {
      {"the loop turning", false, false},
      {"the loop held", true, false},
      {"the sound thread in a report at the end", false, true},
  };
  for (const Case &k : cases) {
    Client c;
    EffectWatch watch;
    const QString broken = c.home.path(QStringLiteral("sounds/broken.wav"));
    c.home.writeFile(QStringLiteral("sounds/broken.wav"), "not a wave file");
    c.sounds->chooseFile(10, broken);
    ASSERT_TRUE(c.openTable()) << k.what;
    // What the member hears: the broken file's own effect may be seen to
    // start while it loads, or not at all when its load failed first.
    const auto defaults = [&] { return watch.started().count(QStringLiteral("default")); };
    for (int i = 0; i < 3; ++i) {
      c.receive(9, {"Table1", "20", "Bob", "Raise"});
      const auto heard = [&] { return defaults() > i; };
      if (k.loopHeld) {
        // The effects play on their own thread: no event of this one is needed.
        QDeadlineTimer deadline(10000);
        while (!heard() && !deadline.hasExpired()) QThread::msleep(1);
      }
      // The turn ends: raises of one turn sound once.
      QCoreApplication::processEvents();
      EXPECT_TRUE(waitUntil(heard)) << k.what << ' ' << i << ": asked for " << names(c.tap->played)
                                    << ", started " << names(watch.started());
    }
    const qsizetype tried = watch.started().size();
    ASSERT_TRUE(QFile::remove(broken) && QFile::copy(DefaultSoundPath(), broken));
    c.receive(9, {"Table1", "20", "Bob", "Raise"});
    QCoreApplication::processEvents();
    // A last sound after the turns' ends: any start those asked for comes
    // before it on the sound thread.
    c.receive(9, {"Table1", "20", "Bob", "Call"});
    EXPECT_TRUE(waitUntil([&] { return watch.started().contains(QStringLiteral("them_check")); })) << k.what;
    QStringList before = watch.started().mid(0, tried);
    before.removeAll(QStringLiteral("broken"));
    EXPECT_EQ(names(before), "default default default") << k.what << ": " << names(watch.started());
    EXPECT_EQ(names(watch.started().mid(tried)), "broken them_check") << k.what;
    EXPECT_LE(watch.mostAtOnce(), 1) << k.what;
    if (k.endWhileReported) {
      EffectWatch::holdNextReport();
      c.receive(9, {"Table1", "20", "Bob", "Raise"});
      ASSERT_TRUE(waitUntil(&EffectWatch::reportHeld)) << k.what;
      EffectWatch::letReportGoOn();
    }
  }
}

}  // namespace
