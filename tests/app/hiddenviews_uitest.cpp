// Views out of sight in the program against the scripted server: a room or
// a conversation whose tab is not selected keeps the lines that come to it
// without laying any of them out, and shows them all, in order, once the
// member clicks its tab.
#include "app/windowregistry.h"
#include "foundation/chatsettings.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QTabBar>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Program : ScaledClock, StartedProgram {
  explicit Program(quint16 port) : ScaledClock(0.01), StartedProgram(port) {
    startup.settings()->PerformList.clear();
  }
  void logIn(ScriptedServer &server) {
    greet(server, "ad");
    ASSERT_TRUE(waitUntil([&] { return session().LoggedIn; }));
    // A silent server would time the session out on a slow run and put
    // its notice in every room.
    server.keepClientAlive();
  }
};

// Where a kind of view lives: how two of them open, the one out of sight,
// a line to it, and the tab that shows it.
struct Kind {
  const char *what;
  std::function<void(ScriptedServer &)> openTwo;
  std::function<bool(Program &)> opened;
  // The view out of sight, the name its lines come from or go to, and the
  // position of its tab in `strip`.
  std::function<ChatView *(Program &, QByteArray *name, QTabBar **strip, int *position)> hidden;
  int subtype;  // of the line's frame, type 2
  std::function<QByteArray(const QByteArray &name, int n)> line;
};

QString mark(int n) {
  return QStringLiteral("line%1end").arg(n, 3, 10, QLatin1Char('0'));
}

TEST(HiddenViews, AViewOutOfSightLaysNothingOutAndShowsEveryLineInOrderOnceSelected) {
  constexpr int kLines = 60;
  const Kind kinds[] = {
      {"a room",
       [](ScriptedServer &server) {
         server.send(2, 4, "Lobby");
         server.send(2, 4, "Poker Talk");
       },
       [](Program &p) {
         return p.windows().loadedRoom() && p.windows().loadedRoom()->tabs().count() == 2 &&
                p.windows().loadedRoom()->isVisible();
       },
       [](Program &p, QByteArray *name, QTabBar **strip, int *position) -> ChatView * {
         ChatRoom *room = p.windows().loadedRoom();
         for (int t = 0; t < room->tabs().count(); ++t) {
           ChatView *v = room->view(room->tabs().at(t).index);
           if (v && !v->isVisible()) {
             *name = room->tabs().at(t).caption.toLatin1();
             *strip = room->tabStrip();
             *position = t;
             return v;
           }
         }
         return nullptr;
       },
       7,
       [](const QByteArray &room, int n) {
         return room + ":Bob:" + mark(n).toLatin1() + " www.example.com";
       }},
      {"a conversation",
       [](ScriptedServer &server) {
         server.send(2, 8, QByteArray("Ann:hello"));
         server.send(2, 8, QByteArray("Bob:hi"));
       },
       [](Program &p) { return p.windows().loadedPM() && p.windows().loadedPM()->tabs().count() == 2; },
       [](Program &p, QByteArray *name, QTabBar **strip, int *position) -> ChatView * {
         ChatPM *pm = p.windows().loadedPM();
         for (int t = 0; t < pm->tabs().count(); ++t) {
           ConversationView *v = pm->view(pm->tabs().at(t).slot);
           if (v && !v->isVisible()) {
             *name = pm->tabs().at(t).caption.toLatin1();
             *strip = pm->tabBar();
             *position = t;
             return v;
           }
         }
         return nullptr;
       },
       8, [](const QByteArray &nick, int n) { return nick + ":" + mark(n).toLatin1() + " www.example.com"; }},
  };
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    ScriptedServer server;
    Program p(server.port());
    p.logIn(server);
    k.openTwo(server);
    ASSERT_TRUE(waitUntil([&] { return k.opened(p); }));
    QByteArray name;
    QTabBar *strip = nullptr;
    int position = -1;
    ChatView *view = k.hidden(p, &name, &strip, &position);
    ASSERT_NE(view, nullptr) << "one of the two is out of sight";
    // Whatever came before the test's lines is laid out by now, or waits.
    QCoreApplication::processEvents();
    const size_t before = view->page().lines().size();
    int laidOut = 0;
    QObject::connect(view->document(), &QTextDocument::contentsChange, view,
                     [&](int, int, int added) { laidOut += added > 0 ? 1 : 0; });

    // Lines in many turns of the event loop, each frame a read of its own.
    for (int n = 0; n < kLines; ++n) {
      server.send(2, k.subtype, k.line(name, n));
      if (n % 10 == 9) {
        ASSERT_TRUE(waitUntil([&] { return view->page().lines().size() >= before + n + 1; }));
      }
    }
    // A few frames more for any showing that was due.
    QTest::qWait(50);
    EXPECT_EQ(view->page().lines().size(), before + kLines)
        << "the last line: " << view->page().lines().back().toStdString();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(laidOut, 0) << "a view out of sight laid lines out";

    // The member clicks its tab: every line shows, in order.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(position).center());
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && !view->page().hasUpdate(); }));
    const QString text = view->document()->toPlainText();
    qsizetype at = 0;
    for (int n = 0; n < kLines; ++n) {
      const qsizetype found = text.indexOf(mark(n), at);
      ASSERT_GE(found, 0) << n << " missing or out of order";
      at = found;
    }
    EXPECT_GT(laidOut, 0);
  }
}

}  // namespace
