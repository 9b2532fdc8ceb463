// The table window the program makes, hand after hand as the server sends
// them: each frame changes what the window shows without showing or hiding
// any widget. On X, each widget shown or hidden while the pointer is over
// the window costs a round trip to the X server (Qt asks where the pointer
// is, for the enter and leave events it owes): several a hand in a burst.
#include "poker/windows/game.h"
#include "poker/windows/tablechat.h"
#include "rooms/windows/chatview.h"
#include "support/testhelpers.h"
#include "support/wiredclient.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Every widget of one window shown or hidden, by name, from the making on.
class ShowsAndHides : public QObject {
 public:
  explicit ShowsAndHides(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
  ~ShowsAndHides() override { qApp->removeEventFilter(this); }
  QStringList seen;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShowToParent && type != QEvent::HideToParent) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && widget->window() == m_window)
      seen << (type == QEvent::ShowToParent ? QStringLiteral("show ") : QStringLiteral("hide ")) +
                  widget->objectName();
    return false;
  }

 private:
  QWidget *m_window;
};

struct Client : WiredClient {
  Client() : WiredClient(Sends::Nowhere) {}
  void receive(int subtype, const QList<QByteArray> &fields) {
    net->dispatcher.DispatchServerPacket(7, subtype, fields.join('\x01'));
  }
};

// Whether the caption of `seat` shows its white box, as painted.
bool captionShows(Game *table, int seat) {
  const auto *caption = table->findChild<QLabel *>(QStringLiteral("Action_%1").arg(seat));
  const QPoint at = caption->mapTo(table, QPoint(3, 3));
  return table->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0) == QColor(Qt::white);
}

TEST(TableFrames, HandAfterHandShowsOrHidesNoWidgetWhileTheCaptionsComeAndGo) {
  Client c;
  c.receive(1, {"Table1", "A friendly game",
                "Me\x02"
                "1\x02"
                "500\x02True\x03"
                "Bob\x02"
                "2\x02"
                "500\x02True",
                "0", "0", "0"});
  ASSERT_EQ(c.windows->loadedTables().size(), 1);
  Game *table = c.windows->loadedTables().first();
  ASSERT_TRUE(table->isVisible());
  const auto caption = [&](int seat) {
    return table->findChild<QLabel *>(QStringLiteral("Action_%1").arg(seat))->text();
  };
  const QByteArray t = "Table1";
  const auto hand = [&](int i, bool check) {
    const QByteArray card = QByteArray::number(i % 50 + 1);
    c.receive(11, {t});
    if (check) {
      EXPECT_TRUE(caption(2).isEmpty()) << i;
      EXPECT_FALSE(captionShows(table, 2)) << i;
    }
    c.receive(6, {t, card, QByteArray::number(i % 50 + 2), "0", "1"});
    c.receive(9, {t, "20", "Bob", "Raise"});
    if (check) {
      EXPECT_EQ(caption(2), QStringLiteral("Raise")) << i;
      EXPECT_TRUE(captionShows(table, 2)) << i;
    }
    c.receive(9, {t, "20", "Me", "Call"});
    c.receive(7, {t, "1", "10", "11", "12"});
    c.receive(7, {t, "2", "13"});
    c.receive(7, {t, "3", "14"});
    c.receive(8, {t, "40"});
    c.receive(14, {t, "Bob wins 40 with a pair"});
  };
  // The first hands bring the winner's banner, which stays up, and fill the
  // table chat past its height: its scroll bar comes up once, with the
  // lines, not with a frame. However soon the view takes its lines in.
  QScrollBar *chatBar = table->chat()->view()->verticalScrollBar();
  for (int i = 0; i < 200 && !chatBar->isVisible(); ++i) {
    hand(0, false);
    waitUntil([&] { return chatBar->isVisible(); }, 50);
  }
  ASSERT_TRUE(chatBar->isVisible());
  ShowsAndHides watch(table);
  for (int i = 1; i <= 20; ++i) hand(i, i % 5 == 1);
  EXPECT_TRUE(watch.seen.isEmpty()) << watch.seen.size() << " widgets shown or hidden in 20 hands, first "
                                    << watch.seen.mid(0, 6).join(u", ").toStdString();
}

}  // namespace
