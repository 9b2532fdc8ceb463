/*
 * Drives the radio window with a player that makes no sound. A link given to PlayStream() reaches
 * the player as an address and a play call, and the player's signals come back as the window's
 * status and station texts. The window owns the player, so the tests keep a plain pointer to steer
 * it and QPointers to see both go. They also check which addresses are refused and what a second
 * window takes over from a closed one.
 */
#include "foundation/settingsstore.h"
#include "rooms/streamplayer.h"
#include "rooms/windows/chatradio.h"
#include "support/temphome.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A player without sound: it records what it is told and reports what the
// test says.
class FakePlayer : public StreamPlayer {
 public:
  void setUrl(const QUrl &url) override { m_url = url; }
  QUrl url() const override { return m_url; }
  void play() override { ++plays; }
  QString statusText() const override { return status; }
  QString currentMediaName() const override { return name; }

  // The text is stored before the signal goes out, so a slot that asks for statusText() in answer
  // reads the new one.
  void report(const QString &text) {
    status = text;
    Q_EMIT statusChanged();
  }

  int plays = 0;
  QString status;
  QString name;

 private:
  QUrl m_url;
};

// The order of the members matters: player is made first, then handed to the window, which owns it
// from there on. The plain pointer is good for as long as the window lives.
struct Radio {
  FakePlayer *player = new FakePlayer;
  QPointer<ChatRadio> window = new ChatRadio(std::unique_ptr<StreamPlayer>(player));
  // If the test has closed the window and it is already destroyed, the QPointer is null and the
  // delete does nothing.
  ~Radio() { delete window.data(); }
};

}  // namespace

TEST(ChatRadio, AListenLinkShowsTheWindowAndPlaysItsStream) {
  TempHome home;
  Radio radio;
  EXPECT_EQ(radio.window->windowTitle(), QStringLiteral("Tavemo Radio.."));
  EXPECT_EQ(radio.window->stationText(), QStringLiteral("Radio Station"));
  EXPECT_EQ(radio.window->statusText(), QStringLiteral("Status:"));
  EXPECT_TRUE(radio.window->PlayStream(QUrl(QStringLiteral("http://10.0.0.5:5680"))));
  EXPECT_TRUE(radio.window->isVisible());
  EXPECT_EQ(radio.player->url(), QUrl(QStringLiteral("http://10.0.0.5:5680")));
  EXPECT_EQ(radio.player->plays, 1);

  // The status follows the player; the station shows once buffering ends.
  radio.player->name = QStringLiteral("Tavemo Radio");
  radio.player->report(QStringLiteral("Buffering (40%)"));
  EXPECT_EQ(radio.window->statusText(), QStringLiteral("Buffering (40%)"));
  // The name is already set here, yet the station keeps its first text until buffering(false)
  // arrives.
  Q_EMIT radio.player->buffering(true);
  EXPECT_EQ(radio.window->stationText(), QStringLiteral("Radio Station"));
  Q_EMIT radio.player->buffering(false);
  EXPECT_EQ(radio.window->stationText(), QStringLiteral("Tavemo Radio"));

  // A second link switches the stream in place; a minimised window stays so.
  radio.window->showMinimized();
  EXPECT_TRUE(radio.window->PlayStream(QUrl(QStringLiteral("https://radio.example/live"))));
  EXPECT_EQ(radio.player->url(), QUrl(QStringLiteral("https://radio.example/live")));
  EXPECT_EQ(radio.player->plays, 2);
  EXPECT_TRUE(radio.window->isMinimized());
}

TEST(ChatRadio, OnlyWebStreamsArePlayed) {
  TempHome home;
  Radio radio;
  for (const char *address : {"file:///etc/passwd", "ftp://host/x", "javascript:alert(1)", "http://",
                              "mms://host/x", "", "tav://Lobby"}) {
    EXPECT_FALSE(radio.window->PlayStream(QUrl(QLatin1String(address)))) << address;
    EXPECT_FALSE(radio.window->isVisible()) << address;
  }
  EXPECT_EQ(radio.player->plays, 0);
}

TEST(ChatRadio, ClosingDestroysThePlayerAndKeepsThePlacement) {
  TempHome home;
  Radio radio;
  QPointer<FakePlayer> player = radio.player;
  radio.window->PlayStream(QUrl(QStringLiteral("http://10.0.0.5:5680")));
  radio.window->setGeometry(120, 90, 360, 200);
  ASSERT_TRUE(radio.window->close());
  EXPECT_TRUE(radio.window->closing());
  QTest::qWait(0);
  // Closing leaves the deletion to a posted event; it is delivered here by hand, so that the null
  // checks below do not depend on an event loop doing it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(radio.window.isNull());
  EXPECT_TRUE(player.isNull());  // the stream stops with the window

  // The next one opens where this one was, its bars from the start.
  Radio again;
  EXPECT_EQ(again.window->size(), QSize(360, 200));
  EXPECT_EQ(again.window->stationText(), QStringLiteral("Radio Station"));
  EXPECT_EQ(again.window->statusText(), QStringLiteral("Status:"));
}
