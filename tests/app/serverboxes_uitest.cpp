// The boxes that server messages open, in the program as it starts, against
// a scripted server that floods it: however many messages of a kind come,
// one box of that kind is on screen and at most twenty wait, the oldest
// waiting giving way; a notice equal to the last is not repeated; the next
// shows when the member closes the one on screen; and a box that asks acts
// on the member's answer, while one that gave way never acts.

#include "app/connectionparts.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatregister.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/noticequeue.h"
#include "support/ui/startedprogram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

constexpr int kFlood = 1000;

QList<QMessageBox *> boxesOnScreen() {
  QList<QMessageBox *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out << box;
  return out;
}

// Alice's program with no on-join commands, talking to `server`.
struct Program : StartedProgram {
  ScriptedServer &server;
  int pings = 0;

  explicit Program(ScriptedServer &s) : StartedProgram(s.port()), server(s) {
    startup.settings()->PerformList.clear();
  }
  void logIn() {
    greet(server, "<body>ad</body>");
    server.send(1, 6, "False;False;False;False;False;False;False");
    ASSERT_TRUE(server.expectNext(1, 11, "Mail-Recv"));
    ASSERT_TRUE(waitUntil([&] { return session().LoggedIn; }));
  }
  // Every message sent before has been handled, and what it left for the
  // event loop has run: the client answered a ping sent after them.
  bool settled() {
    server.send(1, 10, "");
    ++pings;
    return waitUntil([&] { return server.countOf(1, 10) == pings; }, 30000);
  }
};

QByteArray number(int i) {
  return QByteArray::number(i);
}

}  // namespace

TEST(ServerBoxes, AFloodOfAKindShowsOneBoxAtATimeAndTheNewestTwentyAfterIt) {
  const struct Kind {
    const char *name;
    int type, subtype;
    QByteArray (*payload)(int);
    QString (*title)(int);
    // Null: every message has the same text.
    QString (*text)(int);
    QString sameText = {};
  } kinds[] = {
      {"location", 2, 9, [](int i) { return "-:Nick" + number(i); },
       [](int i) { return QStringLiteral("User: Nick%1").arg(i); },
       [](int i) { return QStringLiteral("User Nick%1 is Offline").arg(i); }},
      {"own address", 2, 14, [](int i) { return "10.0." + number(i / 256) + '.' + number(i % 256); },
       [](int) { return QStringLiteral("Tavemo Chat Service"); },
       [](int i) { return QString::number(167772160 + i); }},
      {"success", 4, 1, [](int i) { return "Done " + number(i); },
       [](int) { return QStringLiteral("Success!"); },
       [](int i) { return QStringLiteral("Done %1").arg(i); }},
      {"attention", 4, 3, [](int i) { return "Look " + number(i); },
       [](int) { return QStringLiteral("Attention!"); },
       [](int i) { return QStringLiteral("Look %1").arg(i); }},
      {"mail refused", 1, 16, [](int i) { return "No member " + number(i); },
       [](int) { return QStringLiteral("Error: Error Composing Message.."); },
       [](int i) { return QStringLiteral("No member %1").arg(i); }},
      {"details saved", 1, 18, [](int i) { return "Saved " + number(i); },
       [](int) { return QStringLiteral("Success!"); },
       [](int i) { return QStringLiteral("Saved %1").arg(i); }},
      {"account refused", 3, 2, [](int i) { return "Taken " + number(i); },
       [](int) { return QStringLiteral("Account Creation Error!"); },
       [](int i) { return QStringLiteral("Taken %1").arg(i); }},
      {"account made", 3, 3, [](int i) { return "Nick" + number(i) + ":Welcome " + number(i); },
       [](int) { return QStringLiteral("Registration Success!"); },
       [](int i) { return QStringLiteral("Welcome %1").arg(i); }},
      {"mail sent", 1, 12, [](int) { return QByteArray(); },
       [](int) { return QStringLiteral("Tavemo Chat Service"); }, nullptr,
       QStringLiteral("Your Message(s) have been sent!")},
      {"no seat at the table", 7, 6,
       [](int) {
         return QByteArrayList{"Fun Table", "5", "9", "x", "1"}.join('\x01');
       },
       [](int) { return QStringLiteral("Tavemo Chat Service"); }, nullptr, QStringLiteral("Spot not Found")},
  };
  ScriptedServer server;
  Program p(server);
  p.logIn();
  // A table at which the member has no seat, for its deals.
  const QByteArray bob = QByteArrayList{"Bob", "1", "500", "True"}.join('\x02');
  server.send(7, 1, QByteArrayList{"Fun Table", "", bob, "0", "0", "0"}.join('\x01'));
  ASSERT_TRUE(waitUntil([&] { return p.windows().IsAtTable(QStringLiteral("Fun Table")); }));

  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(boxesOnScreen().isEmpty());
    QByteArray flood;
    for (int i = 0; i < kFlood; ++i) flood += ScriptedServer::frame(kind.type, kind.subtype, kind.payload(i));
    server.sendRaw(flood);
    ASSERT_TRUE(p.settled());

    // What the member sees, box after box, closing each with its button.
    QStringList texts;
    for (;;) {
      const QList<QMessageBox *> boxes = boxesOnScreen();
      ASSERT_LE(boxes.size(), 1);
      if (boxes.isEmpty()) break;
      if (texts.isEmpty()) {
        EXPECT_EQ(boxes.first()->windowTitle(), kind.title(0));
      }
      texts << boxes.first()->text();
      ASSERT_LE(texts.size(), NoticeQueue::kMaxWaiting + 1);
      boxes.first()->button(QMessageBox::Ok)->click();
      ASSERT_TRUE(p.settled());
    }
    QStringList expected;
    if (kind.text) {
      expected << kind.text(0);
      for (int i = kFlood - NoticeQueue::kMaxWaiting; i < kFlood; ++i) expected << kind.text(i);
    } else {
      expected << kind.sameText;
    }
    EXPECT_EQ(texts, expected);
  }
  EXPECT_TRUE(p.session().LoggedIn);
}

// The server asks again and again whether an unknown nick should be
// registered: the member's Yes opens the registration for the nick of the
// box answered, the asks that gave way open nothing, and a No ends the
// connection.
TEST(ServerBoxes, AnAskActsOnTheMembersAnswerAndOneThatGaveWayNever) {
  constexpr int kAsks = 30;
  ScriptedServer server;
  Program p(server);
  ASSERT_TRUE(
      waitUntil([&] { return !p.startup.loginWindow()->accounts().rows().value(0).password.isEmpty(); }));
  p.startup.loginWindow()->loginButton()->click();
  ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
  QByteArray asks;
  for (int i = 0; i < kAsks; ++i)
    asks += ScriptedServer::frame(3, 1, "Nick" + number(i) + ";Nick" + number(i) + " is not registered.");
  server.sendRaw(asks);
  ASSERT_TRUE(p.settled());

  const auto shown = [] {
    const QList<QMessageBox *> boxes = boxesOnScreen();
    return boxes.size() == 1 ? boxes.first() : nullptr;
  };
  QMessageBox *box = shown();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Nickname not registered!"));
  EXPECT_EQ(box->text(), QStringLiteral("Nick0 is not registered."));
  box->button(QMessageBox::Yes)->click();
  ChatRegister *form = p.windows().accounts()->registerWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->txtInfo(0)->text(), QStringLiteral("Nick0"));
  EXPECT_EQ(p.startup.net()->link.state(), ServerLink::Connected);

  // The oldest waiting gave way to the newest twenty.
  ASSERT_TRUE(p.settled());
  box = shown();
  ASSERT_NE(box, nullptr);
  const int next = kAsks - NoticeQueue::kMaxWaiting;
  EXPECT_EQ(box->text(), QStringLiteral("Nick%1 is not registered.").arg(next));
  EXPECT_EQ(form->txtInfo(0)->text(), QStringLiteral("Nick0"));
  box->button(QMessageBox::No)->click();
  EXPECT_EQ(p.startup.net()->link.state(), ServerLink::Closed);
  EXPECT_EQ(form->txtInfo(0)->text(), QStringLiteral("Nick0"));

  // The rest still wait their turn, the connection gone or not.
  ASSERT_TRUE(waitUntil([&] { return shown() != nullptr; }));
  EXPECT_EQ(shown()->text(), QStringLiteral("Nick%1 is not registered.").arg(next + 1));
}
