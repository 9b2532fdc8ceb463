// Where the member's keys go on an X11 desktop with a window manager. A box
// or window the server or a partner opens while the member types takes no
// key from the window in use, and stays until the member closes it; a
// window the member opens to type in opens with the keyboard in its input
// line. Keys are pressed through the X server and go to the window the
// window manager gave the focus, as a real keyboard's do; the windows are
// the ones the window registry makes, wired as the program wires them.

#include "app/connectionparts.h"
#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/windows/chatlogin.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "poker/windows/gameinvite.h"
#include "poker/windows/gamelist.h"
#include "poker/windows/tablechat.h"
#include "poker/windows/tablelobby.h"
#include "privatemessages/pmtabs.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "rooms/viewlink.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatinvite.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatroom.h"
#include "support/roommember.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/treeclicks.h"
#include "x11/standinbot.h"
#include "x11/xdesktop.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A member typing steadily: a key every 25 ms, four short lines a second.
constexpr int kKeyMs = 25;
// Long enough for the window manager to hand the focus to a new window.
constexpr int kSettleMs = 400;

// A frame from the server, and the window whose input line the member is
// typing in as it comes.
struct Arrival {
  const char *what;
  int type, subtype;
  QByteArray payload;
  bool atTable = false;
};

// Alice's client, its messages wired to its windows, no server needed: she
// is in the Lobby and at a table where she has no seat.
struct Desk {
  std::unique_ptr<MemberClient> alice =
      std::make_unique<MemberClient>(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  ChatRoom *room = nullptr;
  Game *table = nullptr;

  Desk() {
    alice->net->wire(*alice->windows);
    alice->session.MyNick = QStringLiteral("Alice");
    alice->session.LoggedIn = true;
    dispatch(2, 4, "Lobby");
    room = alice->windows->loadedRoom();
    const QByteArray bob = QByteArrayList{"Bob", "1", "500", "True"}.join('\x02');
    dispatch(7, 1, QByteArrayList{"Fun Table", "", bob, "0", "0", "0"}.join('\x01'));
    table = alice->windows->FindTableWindow(QStringLiteral("Fun Table")).value(0);
  }
  void dispatch(int type, int subtype, const QByteArray &payload) {
    alice->net->dispatcher.DispatchServerPacket(type, subtype, payload);
  }
  QWidget *window(const Arrival &a) const { return a.atTable ? static_cast<QWidget *>(table) : room; }
  QLineEdit *line(const Arrival &a) const {
    return a.atTable ? table->chat()->input() : room->input(room->selectedRoomIndex());
  }
};

class TheKeyboard : public xdesktop::DesktopTest {
 protected:
  // The program window that has the X input focus, if any.
  QWidget *focused() { return xdesktop::programWindow(keyboard.focus()); }

  // Shown, framed, and given the keyboard by the window manager.
  bool inUse(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
    return waitUntil(
        [&] { return xdesktop::onScreen(window) && focused() == window && window->isActiveWindow(); }, 10000);
  }

  void typeThrough(Desk &desk, const Arrival &arrival, bool minimised);

  // The member signed on to the stand-in and in `name`, the room in use with
  // the keyboard in its input line.
  void typeInTheRoom(RoomMember &member, const QString &name, StandinProcess &server, ChatRoom **room,
                     QLineEdit **input) {
    member.logIn();
    member.windows->JoinRoom(name, RoomDirectory::JoinAsk::RoomLink);
    ASSERT_TRUE(member.hasUsers(name, {member.nick})) << server.output().toStdString();
    *room = member.room();
    ASSERT_TRUE(inUse(*room));
    *input = (*room)->input((*room)->selectedRoomIndex());
    ASSERT_TRUE((*input)->hasFocus());
  }

  // Alice logged in as the server's ad banner says, with `buddies` (nicks
  // of the "work" group) online in her buddy list.
  static std::unique_ptr<MemberClient> signedOn(std::initializer_list<const char *> buddies) {
    auto alice = std::make_unique<MemberClient>(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
    alice->net->wire(*alice->windows);
    alice->session.MyNick = QStringLiteral("Alice");
    Dispatcher &server = alice->net->dispatcher;
    server.DispatchServerPacket(1, 5, "<body>ad</body>");
    QByteArray list;
    for (const char *nick : buddies) list += "work." + QByteArray(nick) + ':';
    server.DispatchServerPacket(2, 12, list);
    for (const char *nick : buddies)
      server.DispatchServerPacket(2, 13, "+;work." + QByteArray(nick) + ";True;False;False;1.0;lunch");
    return alice;
  }

  // Types `text` a key at a time, the program running between the keys.
  void type(const QString &text) {
    for (QChar c : text) {
      ASSERT_TRUE(keyboard.press(c)) << "no key for " << QString(c).toStdString();
      QTest::qWait(kKeyMs);
    }
  }

  TempHome home;
  xdesktop::Keyboard keyboard;
};

// The program's visible top-level windows that `before` does not hold.
QList<QWidget *> newWindows(const QSet<QWidget *> &before) {
  QList<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isWindow() && !before.contains(w) && w->windowType() != Qt::ToolTip) out << w;
  return out;
}

QSet<QWidget *> visibleWindows() {
  QSet<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible()) out.insert(w);
  return out;
}

// Every message box that comes on screen, caught as it shows.
class BoxTrap : public QObject {
 public:
  BoxTrap() { qApp->installEventFilter(this); }
  ~BoxTrap() override { qApp->removeEventFilter(this); }
  QList<QPointer<QMessageBox>> shown;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show)
      if (auto *box = qobject_cast<QMessageBox *>(watched); box && box->isWindow()) shown << box;
    return false;
  }
};

// The room lines the stand-in received, in order, from its frame log.
QStringList linesSaid(const QByteArray &log, const QString &room) {
  static const QRegularExpression said(QStringLiteral("<- 2/7 \\S+ (.*)$"));
  QStringList out;
  for (const QByteArray &row : log.split('\n')) {
    const QRegularExpressionMatch m = said.match(QString::fromLatin1(row).trimmed());
    if (m.hasMatch() && m.captured(1).startsWith(room + u':')) out << m.captured(1).mid(room.size() + 1);
  }
  return out;
}

}  // namespace

// Typing about four lines a second in a room of the stand-in, the member
// sends too fast and the stand-in warns. Every key still goes into the
// room's input line: every line reaches the server whole and in order. The
// warning stays on screen above the room until the member closes it; once
// the member gives it the focus, it takes keys as any box does.
TEST_F(TheKeyboard, TypingOnThroughAFloodWarningLosesNoKeystroke) {
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {QStringLiteral("--log")}};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice"}), 0);
  RoomMember alice(QStringLiteral("Alice"));
  const QString lobby = QStringLiteral("Lobby");
  ChatRoom *room = nullptr;
  QLineEdit *input = nullptr;
  ASSERT_NO_FATAL_FAILURE(typeInTheRoom(alice, lobby, server, &room, &input));

  // On through the warning, for two seconds after it came.
  BoxTrap boxes;
  QStringList typed;
  for (int i = 1, after = 0; i <= 60 && after < 8; ++i) {
    const QString line = QStringLiteral("again %1").arg(i);
    type(line + u'\n');
    typed << line;
    if (!boxes.shown.isEmpty()) ++after;
  }
  ASSERT_EQ(boxes.shown.size(), 1) << "the stand-in warns once";
  EXPECT_TRUE(waitUntil([&] { return linesSaid(server.output(), lobby).size() >= typed.size(); }));
  EXPECT_EQ(linesSaid(server.output(), lobby).join(u'|').toStdString(), typed.join(u'|').toStdString());
  EXPECT_EQ(input->text().toStdString(), "");

  QTest::qWait(kSettleMs);
  const QPointer<QMessageBox> warning = boxes.shown.first();
  ASSERT_TRUE(warning && warning->isVisible()) << "the warning went unread";
  EXPECT_TRUE(warning->text().contains(QStringLiteral("too fast"))) << warning->text().toStdString();
  EXPECT_EQ(focused(), room);
  EXPECT_TRUE(xdesktop::stackedAbove(warning, room)) << "the warning is hidden behind the room";

  // The member clicks into the warning: now its keys are the box's.
  xdesktop::activate(warning);
  ASSERT_TRUE(waitUntil([&] { return focused() == warning.data(); }));
  type(QStringLiteral("\n"));
  EXPECT_TRUE(waitUntil([&] { return !warning || !warning->isVisible(); })) << "Enter did not close the box";
  EXPECT_TRUE(alice.session.LoggedIn);
}

// A newcomer's first keys: Tab to "Edit Settings.." and Enter opens the
// settings and starts no login; back on the account list Enter presses the
// login button, as a click does, and the password prompt that follows (no
// keyring holds the password) takes the password and Enter: the member
// signs on.
TEST_F(TheKeyboard, EnterOnTheLoginWindowSignsOn) {
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM)};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice"}), 0);
  MemberClient alice(QStringLiteral("Alice"), std::nullopt);
  alice.settings.PerformList.clear();
  alice.start();
  ChatLogin *login = alice.windows->login();
  ASSERT_TRUE(alice.pickAccount());
  login->accountList()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return focused() == login && login->isActiveWindow(); }, 10000));
  ASSERT_EQ(QApplication::focusWidget(), login->accountList());

  auto *settings = login->findChild<QWidget *>(QStringLiteral("Command1"));
  ASSERT_NE(settings, nullptr);
  type(QStringLiteral("\t\t"));
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == settings; }))
      << "Tab did not reach Edit Settings..";
  type(QStringLiteral("\n"));
  ASSERT_TRUE(waitUntil([&] {
    return alice.windows->loadedConfig() && alice.windows->loadedConfig()->isVisible();
  })) << "Enter did not press Edit Settings..";
  EXPECT_EQ(login->caption().toStdString(), "&Login") << "Enter started a login";
  EXPECT_EQ(login->pendingPrompt(), nullptr);
  alice.windows->loadedConfig()->hide();
  ASSERT_TRUE(inUse(login));
  login->accountList()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), login->accountList());

  type(QStringLiteral("\n"));
  QWidget *prompt = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    prompt = login->pendingPrompt();
    return prompt && focused() == prompt;
  })) << "Enter did not start the login";
  type(QStringLiteral("alice-pass\n"));
  EXPECT_TRUE(waitUntil([&] { return alice.session.LoggedIn; }, 10000)) << server.output().toStdString();
}

// The member types in the window the arrival names as the frame comes: the
// one window it opens comes up (above the window in use, or minimised when
// `minimised`), the window in use keeps the keyboard and every key, and the
// new window is still there after a space. Then it is closed.
void TheKeyboard::typeThrough(Desk &desk, const Arrival &arrival, bool minimised) {
  SCOPED_TRACE(arrival.what);
  QWidget *window = desk.window(arrival);
  QLineEdit *line = desk.line(arrival);
  ASSERT_TRUE(inUse(window));
  line->setFocus();
  line->clear();
  const QSet<QWidget *> before = visibleWindows();
  desk.dispatch(arrival.type, arrival.subtype, arrival.payload);
  QList<QWidget *> opened;
  ASSERT_TRUE(waitUntil([&] {
    opened = newWindows(before);
    return opened.size() == 1 && xdesktop::wmState(opened.first()) != 0;
  })) << opened.size()
      << " windows opened";
  const QPointer<QWidget> shown = opened.first();
  if (minimised) {
    EXPECT_EQ(xdesktop::wmState(shown), 3) << "it came up instead of waiting minimised";
  } else {
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(shown); }));
  }
  QTest::qWait(kSettleMs);
  EXPECT_EQ(focused(), window) << "the keyboard went to " << shown->windowTitle().toStdString();
  type(QStringLiteral("hi there"));
  // A loaded machine may hand over the last key a little later.
  EXPECT_TRUE(waitUntil([&] { return line->text() == QLatin1String("hi there"); }))
      << line->text().toStdString();
  line->clear();
  if (!shown || !shown->isVisible()) {
    ADD_FAILURE() << "a key closed it";
    return;
  }
  if (!minimised) {
    EXPECT_TRUE(xdesktop::stackedAbove(shown, window)) << "hidden behind the window in use";
  }
  shown->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const char kNul = '\0';

// Each box or window the server or a partner opens while the member types
// in a room or at a table, the main window on screen.
TEST_F(TheKeyboard, NothingTheServerOrAPartnerOpensTakesAKey) {
  Desk desk;
  ASSERT_TRUE(desk.room && desk.table);
  ASSERT_TRUE(inUse(desk.alice->windows->main()));
  const Arrival arrivals[] = {
      {"a warning", 4, 3, "You are sending too fast"},
      {"a success", 4, 1, "Done"},
      {"a member's location", 2, 9, "-:Bob"},
      {"the member's address", 2, 14, "10.0.0.1"},
      {"a mail sent", 1, 12, ""},
      {"a mail refused", 1, 16, "No such member"},
      {"details saved", 1, 18, "Saved"},
      {"a server notice", 1, 7, "<b>Maintenance at noon</b>"},
      {"an error notice", 4, 2, "Something failed"},
      {"a room invitation", 2, 3, "Help Desk;Bob;False"},
      {"a table invitation", 7, 16, QByteArrayList{"Big Table", "Bob", "False"}.join(kNul)},
      {"a partner's first message", 2, 8, "Bob:are you there?"},
      {"a partner's direct link", 2, 17, "Carol:16777343:1:2000"},
      {"no seat at a deal", 7, 6, QByteArrayList{"Fun Table", "5", "9", "x", "1"}.join('\x01'), true},
  };
  for (const Arrival &a : arrivals) {
    typeThrough(desk, a, false);
    if (HasFatalFailure()) return;
  }
}

// With the main window in the tray, invitations and a partner's first
// message wait minimised, and the room the member types in keeps the
// keyboard.
TEST_F(TheKeyboard, WithTheMainWindowAwayInvitationsWaitMinimised) {
  Desk desk;
  ASSERT_TRUE(desk.room && desk.table);
  desk.alice->windows->main()->hide();
  const Arrival arrivals[] = {
      {"a room invitation", 2, 3, "Help Desk;Bob;False"},
      {"a table invitation", 7, 16, QByteArrayList{"Big Table", "Bob", "False"}.join(kNul)},
      {"a partner's first message", 2, 8, "Bob:are you there?"},
  };
  for (const Arrival &a : arrivals) {
    typeThrough(desk, a, true);
    if (HasFatalFailure()) return;
  }
}

// Each window with an input line, opened as the member opens it, has the
// keyboard there: what the member types at once lands in the line.
TEST_F(TheKeyboard, WindowsOpenWithTheKeyboardInTheirInputLine) {
  const std::unique_ptr<MemberClient> alice = signedOn({"ann"});
  ASSERT_TRUE(alice->session.LoggedIn);
  Dispatcher &server = alice->net->dispatcher;
  ChatMain *main = alice->windows->main();
  ASSERT_TRUE(inUse(main));

  const struct {
    const char *what;
    std::function<void()> open;
    std::function<QWidget *()> window;
    std::function<QString()> text;
    QString before = {};  // what the line holds as it opens
  } cases[] = {
      {"the console", [&] { main->item(QStringLiteral("console"))->trigger(); },
       [&]() -> QWidget * { return alice->windows->console(); },
       [&] { return alice->windows->console()->input()->text(); }, QStringLiteral("/")},
      {"a room",
       [&] {
         alice->windows->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::RoomLink);
         server.DispatchServerPacket(2, 4, "Lobby");
       },
       [&]() -> QWidget * { return alice->windows->loadedRoom(); },
       [&] {
         ChatRoom *room = alice->windows->loadedRoom();
         return room->input(room->selectedRoomIndex())->text();
       }},
      {"a conversation", [&] { doubleClickItem(main->buddyTree(), main->buddyItem(QStringLiteral("ann"))); },
       [&]() -> QWidget * { return alice->windows->loadedPM(); },
       [&] {
         ChatPM *pm = alice->windows->loadedPM();
         return pm->input(pm->selectedSlot())->toPlainText();
       }},
      {"a table",
       [&] {
         server.DispatchServerPacket(7, 1, QByteArrayList{"Fun Table", "", "", "0", "0", "0"}.join('\x01'));
       },
       [&]() -> QWidget * { return alice->windows->FindTableWindow(QStringLiteral("Fun Table")).value(0); },
       [&] {
         return alice->windows->FindTableWindow(QStringLiteral("Fun Table"))
             .value(0)
             ->chat()
             ->input()
             ->text();
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(inUse(main));
    c.open();
    QWidget *window = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      window = c.window();
      return window && window->isVisible() && xdesktop::onScreen(window) && focused() == window;
    })) << "the window did not open in use";
    type(QStringLiteral("help"));
    EXPECT_TRUE(waitUntil([&] { return c.text() == c.before + QStringLiteral("help"); }))
        << c.text().toStdString();
  }
}

// What the member opens while another window of the program is in use comes
// forward, active, with the keyboard in its input line, whether its window
// was closed, open or behind another: a second room joined from the buddy
// list's menu (Enter in its prompt, typing on at once, then the server's
// answer to it), a second buddy double-clicked with a conversation open,
// and a conversation already open behind the buddy list. What is typed at
// once lands there, and once the room is in front, keys typed in another
// window stay there. The answer to a join the member did not ask for (a
// rejoin, an on-join command) adds its tab quietly: the conversation in use
// keeps every key.
TEST_F(TheKeyboard, WhatTheMemberOpensComesForwardWithTheKeyboard) {
  const std::unique_ptr<MemberClient> alice = signedOn({"ann", "bob"});
  ASSERT_TRUE(alice->session.LoggedIn);
  Dispatcher &server = alice->net->dispatcher;
  ChatMain *main = alice->windows->main();
  const auto roomLine = [&]() -> QLineEdit * {
    ChatRoom *room = alice->windows->loadedRoom();
    return room ? room->input(room->selectedRoomIndex()) : nullptr;
  };
  const auto pmLine = [&]() -> QPlainTextEdit * {
    ChatPM *pm = alice->windows->loadedPM();
    return pm ? pm->input(pm->selectedSlot()) : nullptr;
  };
  const auto conversation = [&] {
    const ChatPM *pm = alice->windows->loadedPM();
    const PmTabs::Tab *tab = pm ? pm->tabs().selectedTab() : nullptr;
    return tab ? tab->caption : QString();
  };
  const auto doubleClick = [&](const char *nick) {
    doubleClickItem(main->buddyTree(), main->buddyItem(QLatin1String(nick)));
  };
  // A room and a conversation open, and behind the buddy list in use.
  ASSERT_TRUE(inUse(main));
  server.DispatchServerPacket(2, 4, "Lobby");
  doubleClick("ann");
  ASSERT_TRUE(waitUntil([&] { return alice->windows->loadedRoom() && alice->windows->loadedPM(); }));
  ChatRoom *room = alice->windows->loadedRoom();
  ChatPM *pm = alice->windows->loadedPM();
  ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(room) && focused() == pm; }));

  const struct {
    const char *what;
    std::function<void()> open;
    QWidget *window;
    std::function<QString()> selected;  // the room or conversation in front
    const char *wanted;
    std::function<QString()> typed;
    bool typesAtOnce = false;  // "hello" typed in `open`, before the window came
  } cases[] = {
      {"a second room joined from the buddy list",
       [&] {
         main->item(QStringLiteral("joinroom"))->trigger();
         QWidget *prompt = nullptr;
         ASSERT_TRUE(waitUntil([&] {
           prompt = qobject_cast<QInputDialog *>(QApplication::activeWindow());
           return prompt && focused() == prompt;
         })) << "the prompt did not take the keyboard";
         const qsizetype before = alice->windowsSend.sent.size();
         type(QStringLiteral("\n"));
         // At once, before the server answers.
         type(QStringLiteral("hello"));
         // The join, among whatever the conversation's timers report meanwhile.
         const auto joins = [&] {
           QList<OutMessage> found;
           for (qsizetype i = before; i < alice->windowsSend.sent.size(); ++i)
             if (alice->windowsSend.sent.at(i).type == 2 && alice->windowsSend.sent.at(i).subtype == 4)
               found.append(alice->windowsSend.sent.at(i));
           return found;
         };
         ASSERT_TRUE(waitUntil([&] { return !joins().isEmpty(); }));
         ASSERT_EQ(joins().size(), 1);
         server.DispatchServerPacket(2, 4, joins().first().payload);
       },
       room, [&] { return room->tabs().selectedTab()->caption; }, "Tavemo General Chat",
       [&] { return roomLine()->text(); }, true},
      {"a second buddy double-clicked", [&] { doubleClick("bob"); }, pm, conversation, "bob",
       [&] { return pmLine()->toPlainText(); }},
      {"a conversation open behind the buddy list", [&] { doubleClick("ann"); }, pm, conversation, "ann",
       [&] { return pmLine()->toPlainText(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The member clicks into the buddy list.
    xdesktop::activate(main);
    ASSERT_TRUE(waitUntil([&] { return focused() == main && main->isActiveWindow(); }))
        << "the keyboard is with "
        << (focused() ? focused()->windowTitle().toStdString() : std::string("no window"));
    ASSERT_TRUE(waitUntil([&] { return xdesktop::stackedAbove(main, c.window); }));
    c.open();
    if (HasFatalFailure()) return;
    EXPECT_EQ(c.selected().toStdString(), c.wanted);
    EXPECT_TRUE(waitUntil([&] { return focused() == c.window && c.window->isActiveWindow(); }))
        << "the keyboard stayed with "
        << (focused() ? focused()->windowTitle().toStdString() : std::string("no window"));
    if (!c.typesAtOnce) type(QStringLiteral("hello"));
    EXPECT_TRUE(waitUntil([&] { return c.typed() == QLatin1String("hello"); })) << c.typed().toStdString();
    EXPECT_TRUE(waitUntil([&] { return xdesktop::stackedAbove(c.window, main); })) << "behind the buddy list";
    xdesktop::snapshot(QStringLiteral("forward-") + QString::fromLatin1(c.what).replace(u' ', u'-'));
    if (QLineEdit *line = roomLine()) line->clear();
    if (QPlainTextEdit *line = pmLine()) line->clear();
  }

  // A join the server answers unasked, the conversation in use.
  xdesktop::activate(pm);
  ASSERT_TRUE(waitUntil([&] { return focused() == pm && pm->isActiveWindow(); }));
  const int tabs = room->tabs().count();
  server.DispatchServerPacket(2, 4, "Help Desk");
  ASSERT_EQ(room->tabs().count(), tabs + 1);
  QTest::qWait(kSettleMs);
  EXPECT_EQ(focused(), pm) << "the room took the keyboard";
  type(QStringLiteral("still here"));
  EXPECT_TRUE(waitUntil([&] { return pmLine()->toPlainText() == QLatin1String("still here"); }))
      << pmLine()->toPlainText().toStdString();
  xdesktop::snapshot(QStringLiteral("quiet-room-answer"));
}

// A room of the stand-in in use, the member joins another from the room
// list (a double click on its row, Join, or Enter on its row) and types at
// once, while the list counts its progress and before the room has come
// forward: every key lands in the new room's input line, in order, and the
// line reaches the server whole, in that room.
TEST_F(TheKeyboard, KeysTypedAtOnceAfterAJoinFromTheRoomListGoToThatRoom) {
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {QStringLiteral("--log")}};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice"}), 0);
  RoomMember alice(QStringLiteral("Alice"));
  alice.logIn();
  alice.windows->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(QStringLiteral("Lobby"), {"Alice"})) << server.output().toStdString();
  ChatRoom *room = alice.room();
  ChatMain *main = alice.windows->main();

  const struct {
    const char *what;
    const char *room;
    std::function<void(ChatJoin *list, int row)> click;
  } cases[] = {
      {"a double click on its row", "Help Desk",
       [](ChatJoin *list, int row) { doubleClickRow(list->list(), list->list()->model()->index(row, 1)); }},
      {"Join", "Poker Talk",
       [](ChatJoin *list, int) {
         QTest::mouseClick(list->button(QStringLiteral("XPButton4")), Qt::LeftButton);
       }},
      {"Enter on its row", "Tavemo General Chat",
       [this](ChatJoin *list, int) {
         list->list()->setFocus();
         ASSERT_TRUE(waitUntil([&] { return list->list()->hasFocus(); }))
             << "the rows did not take the keyboard";
         type(QStringLiteral("\n"));
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QString::fromLatin1(c.room);
    const QString line = QStringLiteral("joined-") + QString::fromLatin1(c.what).replace(u' ', u'-');
    ASSERT_TRUE(inUse(room));
    // The room list opened from the menu, in use, its rows listed.
    main->item(QStringLiteral("findchat"))->trigger();
    ChatJoin *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      list = alice.windows->loadedRoomList();
      return list && list->findRow(name) >= 0 && focused() == list && list->isActiveWindow();
    })) << "the list did not come up in use";
    list->setCurrentRow(list->findRow(name));
    c.click(list, list->findRow(name));
    type(line + u'\n');
    EXPECT_TRUE(waitUntil([&] { return !linesSaid(server.output(), name).isEmpty(); }))
        << "nothing said in " << c.room;
    EXPECT_EQ(linesSaid(server.output(), name).join(u'|').toStdString(), line.toStdString());
    EXPECT_TRUE(linesSaid(server.output(), QStringLiteral("Lobby")).isEmpty());
    EXPECT_EQ(room->tabs().selectedTab()->caption.toStdString(), c.room);
    EXPECT_EQ(focused(), room);
  }
}

// A member types a line a second into a room; the server stops and is back
// on the same port two seconds later, and the client logs in again and
// rejoins by itself. What the program shows meanwhile (the login window, the
// main window again) takes no key from the room: every key goes into the
// room's input line, and once the room is back the room still has the
// keyboard. Each line reaches the server, or, entered while the room was
// cut off, is refused with a line in the room that shows it; none is lost
// without a word, and no failure box is left on screen.
TEST_F(TheKeyboard, TypingOnThroughADropAndAnAutomaticReconnectLosesNoLine) {
  const quint16 port = [] {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }();
  const auto start = [port] {
    return std::make_unique<StandinProcess>(
        QStringLiteral(STANDIN_PROGRAM),
        QStringList{QStringLiteral("--log"), QStringLiteral("--port"), QString::number(port)});
  };
  std::unique_ptr<StandinProcess> server = start();
  ASSERT_EQ(server->port(), port) << server->output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(port), "--account", "Alice"}), 0);
  RoomMember alice(QStringLiteral("Alice"));
  ASSERT_EQ(alice.settings.autoreconnect, 1);
  const QString lobby = QStringLiteral("Lobby");
  ChatRoom *room = nullptr;
  QLineEdit *input = nullptr;
  ASSERT_NO_FATAL_FAILURE(typeInTheRoom(alice, lobby, *server, &room, &input));

  BoxTrap boxes;
  QStringList typed;
  QStringList keysLostTo;  // where the keyboard was, when not in the room
  const auto typeLine = [&] {
    const QString line = QStringLiteral("line %1").arg(typed.size() + 1, 2, 10, QLatin1Char('0'));
    type(line + u'\n');
    typed << line;
    if (QWidget *w = focused(); w != room) keysLostTo << (w ? w->objectName() : QStringLiteral("nothing"));
    QTest::qWait(800);
  };
  const auto back = [&] { return alice.session.LoggedIn && alice.users(lobby) == QStringList{"Alice"}; };

  for (int i = 0; i < 3; ++i) typeLine();
  ASSERT_TRUE(waitUntil([&] { return linesSaid(server->output(), lobby).size() == 3; }));
  ASSERT_TRUE(server->stop());
  QByteArray heard = server->output();
  for (int i = 0; i < 2; ++i) typeLine();
  server = start();
  ASSERT_EQ(server->port(), port) << server->output().toStdString();
  for (int i = 0; i < 30 && !back(); ++i) typeLine();
  ASSERT_TRUE(back()) << "not back in the room after " << typed.size() << " lines";
  const int typedBack = static_cast<int>(typed.size());
  for (int i = 0; i < 3; ++i) typeLine();
  const auto said = [&] { return linesSaid(heard + server->output(), lobby); };
  EXPECT_TRUE(waitUntil([&] { return said().size() >= 6; })) << said().join(u'|').toStdString();
  QTest::qWait(kSettleMs);

  EXPECT_EQ(keysLostTo.join(u',').toStdString(), "") << "the room lost the keyboard";
  EXPECT_EQ(focused(), room);
  EXPECT_TRUE(input->hasFocus());
  // Every line once: at the server, or refused aloud in the room.
  const auto &view = room->view(room->selectedRoomIndex())->page().lines();
  QStringList fates;
  for (const QString &line : typed) {
    const bool sent = said().contains(line);
    const bool refused = std::any_of(view.begin(), view.end(), [&](const QString &l) {
      return l.contains(QStringLiteral("Not sent")) && l.contains(QStringLiteral(": ") + line);
    });
    fates << line + u'=' + (sent && !refused ? u's' : !sent && refused ? u'r' : u'?');
  }
  EXPECT_FALSE(fates.join(u',').contains(u'?')) << fates.join(u',').toStdString();
  EXPECT_EQ(said().mid(0, 3), typed.mid(0, 3));
  EXPECT_EQ(said().mid(said().size() - 3).join(u'|').toStdString(),
            typed.mid(typedBack).join(u'|').toStdString());
  for (const QPointer<QMessageBox> &box : boxes.shown)
    EXPECT_FALSE(box && box->isVisible()) << "left up: " << box->text().toStdString();
  EXPECT_FALSE(alice.login->isVisible());
}

namespace {

// The lines the stand-in received as `message` (RoomSay, TableSay) for
// `place`, in order, from its frame log.
QStringList saidAt(const QByteArray &log, const QString &message, const QString &place) {
  const QString head =
      QStringLiteral("<- ") +
      (message == QLatin1String("TableSay") ? QStringLiteral("7/5 ") : QStringLiteral("2/7 ")) + message +
      u' ' + place + (message == QLatin1String("TableSay") ? QStringLiteral("\\x01") : QStringLiteral(":"));
  QStringList out;
  for (const QByteArray &row : log.split('\n')) {
    const QString line = QString::fromLatin1(row).trimmed();
    if (const qsizetype at = line.indexOf(head); at >= 0) out << line.mid(at + head.size());
  }
  return out;
}

// The box on screen titled `title` whose text holds `part`, if any.
QMessageBox *boxSaying(const BoxTrap &boxes, const QString &title, const QString &part) {
  for (const QPointer<QMessageBox> &box : boxes.shown)
    if (box && box->isVisible() && box->windowTitle() == title && box->text().contains(part)) return box;
  return nullptr;
}

const QString kNotSent = QStringLiteral("Error: Not Sent..");

// Where a row's words must be found: said as `message` at `place`, or
// nowhere (`message` empty) with a box that shows them unsent.
struct Landing {
  QString message;
  QString place;
};

}  // namespace

class KeysForAJoin : public TheKeyboard {
 protected:
  void SetUp() override {
    TheKeyboard::SetUp();
    if (IsSkipped()) return;
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob"}), 0);
    // Bob runs Banroom and bans Alice from it, runs a protected room, and
    // sits at an open table and a protected one.
    bob = std::make_unique<Bot>(server.port(), QStringLiteral("Bob"));
    ASSERT_TRUE(bob->signedOn());
    bob->send(out::RoomJoin(QStringLiteral("Banroom")));
    bob->send(out::RoomSay(QStringLiteral("Banroom"), QStringLiteral("/chanban Alice:test")));
    bob->send(out::RoomCreate(QStringLiteral("Hushroom"), QStringLiteral("hush"), QStringLiteral("quiet")));
    bob->send(out::TableCreate(QStringLiteral("BotTable"), QString(), QStringLiteral("bots")));
    bob->send(out::TableCreate(QStringLiteral("InviteTable"), QString(), QStringLiteral("invited")));
    bob->send(out::TableCreate(QStringLiteral("PromptTable"), QString(), QStringLiteral("asked")));
    bob->send(
        out::TableCreate(QStringLiteral("LockTable"), QStringLiteral("lock"), QStringLiteral("locked")));
    ASSERT_TRUE(waitUntil([&] { return server.output().contains("TableOpened LockTable"); }))
        << server.output().toStdString();
    aliceClient = std::make_unique<RoomMember>(QStringLiteral("Alice"));
    RoomMember &alice = *aliceClient;
    alice.logIn();
    alice.windows->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::RoomLink);
    ASSERT_TRUE(alice.hasUsers(QStringLiteral("Lobby"), {"Alice"})) << server.output().toStdString();
    // The room has come forward, as the member sees it before acting.
    ASSERT_TRUE(inUse(alice.room()));
    main = alice.windows->main();
  }

  // The room list or the table list opened from the menu, in use, `name`
  // among its rows and chosen.
  ListDialog *openList(bool tables, const QString &name) {
    ListDialog *list = nullptr;
    main->item(QLatin1String(tables ? "mnufindtable" : "findchat"))->trigger();
    const bool up = waitUntil([&] {
      list = tables ? static_cast<ListDialog *>(aliceClient->windows->tableLobby()->loadedTableList())
                    : static_cast<ListDialog *>(aliceClient->windows->loadedRoomList());
      return list && list->findRow(name) >= 0 && focused() == list && list->isActiveWindow();
    });
    if (!up) {
      ADD_FAILURE() << (list ? list->isVisible() ? "the list is up" : "the list is hidden" : "no list")
                    << ", " << (list && list->findRow(name) >= 0 ? "its row there" : "no row")
                    << ", the keyboard with "
                    << (focused() ? focused()->windowTitle().toStdString() : std::string("no window"));
      return nullptr;
    }
    list->setCurrentRow(list->findRow(name));
    return list;
  }
  // The member clicks into `window`: the window manager gives it the keyboard.
  bool clickedInto(QWidget *window) {
    // After what the program itself brought forward, as the member's click is.
    xdesktop::syncWithWindowManager();
    xdesktop::activate(window);
    if (waitUntil([&] { return focused() == window && window->isActiveWindow(); }, 10000)) return true;
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) shown << w->objectName() + u'/' + w->windowTitle();
    ADD_FAILURE() << "the keyboard is with "
                  << (focused() ? focused()->windowTitle().toStdString() : std::string("no window of ours"))
                  << "; shown: " << shown.join(u',').toStdString();
    return false;
  }
  static void doubleClick(ListDialog *list, const QString &name) {
    doubleClickRow(list->list(), list->list()->model()->index(list->findRow(name), 1));
  }
  enum class Pick { DoubleClick, JoinButton, Enter };
  // The member joins `name` from the room list or the table list, opened
  // from the buddy list's menu.
  void fromList(bool tables, const QString &name, Pick pick) {
    ASSERT_TRUE(clickedInto(main));
    ListDialog *list = openList(tables, name);
    ASSERT_TRUE(list) << "the list did not come up in use";
    switch (pick) {
      case Pick::DoubleClick:
        doubleClick(list, name);
        return;
      case Pick::JoinButton:
        QTest::mouseClick(list->button(QStringLiteral("XPButton4")), Qt::LeftButton);
        return;
      case Pick::Enter:
        list->list()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return list->list()->hasFocus(); }))
            << "the rows did not take the keyboard";
        type(QStringLiteral("\n"));
        return;
    }
  }
  // The member answers the buddy list menu's prompt `item` with `name` and Enter.
  void fromPrompt(const QString &item, const QString &name) {
    ASSERT_TRUE(clickedInto(main));
    main->item(item)->trigger();
    QInputDialog *prompt = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      prompt = qobject_cast<QInputDialog *>(focused());
      return prompt != nullptr;
    })) << "the prompt did not take the keyboard";
    prompt->setTextValue(QString());
    type(name + u'\n');
  }
  // The password prompt in use: the member types `password` and Enter.
  void answerPrompt(const QString &password) {
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ChatPassword *>(focused()) != nullptr; }))
        << "no password prompt in use";
    type(password + u'\n');
  }
  // What was said at the row's landing so far.
  QStringList saidThere(const Landing &landing) {
    return landing.message.isEmpty() ? QStringList()
                                     : saidAt(server.output(), landing.message, landing.place);
  }
  // The words typed at once are found where `landing` says, and only there:
  // the one line said there since `before` lines, whole.
  void expectLanding(const QString &words, const Landing &landing, qsizetype before, const BoxTrap &boxes) {
    if (landing.message.isEmpty()) {
      EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, words) != nullptr; }))
          << "no box shows " << words.toStdString() << " unsent";
      QTest::qWait(kSettleMs);
      EXPECT_FALSE(heardAnywhere(server.output(), words)) << server.output().toStdString();
      return;
    }
    EXPECT_TRUE(waitUntil([&] { return saidThere(landing).size() > before; }))
        << "nothing said at " << landing.place.toStdString() << "\n"
        << server.output().toStdString();
    QTest::qWait(kSettleMs);
    EXPECT_EQ(saidThere(landing).mid(before).join(u'|').toStdString(), words.toStdString());
    EXPECT_EQ(boxSaying(boxes, kNotSent, words), nullptr);
  }

  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {QStringLiteral("--log")}};
  std::unique_ptr<Bot> bob;
  std::vector<std::unique_ptr<Bot>> seated;  // members at a full table
  std::unique_ptr<RoomMember> aliceClient;
  ChatMain *main = nullptr;
};

// The member asks for a room or a table, on each way there is, and types a
// line at once, before the answer. The words go to the place asked for when
// the server lets the member in (or the member is there already: the box
// that says so takes none of them), and nowhere when it refuses: not into
// the room behind, not into a box; a box shows them, unsent.
TEST_F(KeysForAJoin, GoToThePlaceAskedOrNowhere) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  alice.windows->JoinRoom(QStringLiteral("Help Desk"), RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(QStringLiteral("Help Desk"), {"Alice"}));
  const QString lobby = QStringLiteral("Lobby");
  BoxTrap boxes;
  const struct {
    const char *what;
    std::function<void()> ask;  // the member's act, up to the join asked
    Landing landing;
    const char *alsoUp = nullptr;  // a box that must still be up
  } rows[] = {
      {"a double click on a room the member is banned from",
       [&] { fromList(false, QStringLiteral("Banroom"), Pick::DoubleClick); },
       {}},
      {"/join of a room the member is banned from",
       [&] {
         ASSERT_TRUE(clickedInto(room));
         room->input(room->selectedRoomIndex())->setFocus();
         type(QStringLiteral("/join Banroom\n"));
       },
       {}},
      {"the menu's prompt for a room the member is banned from",
       [&] { fromPrompt(QStringLiteral("joinroom"), QStringLiteral("Banroom")); },
       {}},
      {"a room link in a conversation in front, to a room the member is banned from",
       [&] {
         ChatPM *pm = alice.windows->pm();
         pm->OpenPMTab(QStringLiteral("Bob"));
         ASSERT_TRUE(clickedInto(pm));
         Q_EMIT pm->view(pm->selectedSlot())->linkClicked(ViewLink{{}, QStringLiteral("tav://Banroom")});
       },
       {}},
      {"Join on a protected room, a wrong password",
       [&] {
         fromList(false, QStringLiteral("Hushroom"), Pick::JoinButton);
         answerPrompt(QStringLiteral("nope"));
       },
       {}},
      {"Enter on the room the member is in, another in front",
       [&] {
         ASSERT_EQ(room->tabs().selectedTab()->caption, QStringLiteral("Help Desk"));
         fromList(false, lobby, Pick::Enter);
       },
       {QStringLiteral("RoomSay"), lobby},
       "Error: Already located in channel.."},
      {"/join of a room",
       [&] {
         ASSERT_TRUE(clickedInto(room));
         room->input(room->selectedRoomIndex())->setFocus();
         type(QStringLiteral("/join Slashroom\n"));
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Slashroom")}},
      {"the menu's prompt for a room",
       [&] { fromPrompt(QStringLiteral("joinroom"), QStringLiteral("Promptroom")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Promptroom")}},
      {"a room link in a conversation in front",
       [&] {
         ChatPM *pm = alice.windows->pm();
         pm->OpenPMTab(QStringLiteral("Bob"));
         ASSERT_TRUE(clickedInto(pm));
         Q_EMIT pm->view(pm->selectedSlot())->linkClicked(ViewLink{{}, QStringLiteral("tav://Linkroom")});
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Linkroom")}},
      {"the menu's prompt for a table",
       [&] { fromPrompt(QStringLiteral("jointable"), QStringLiteral("PromptTable")); },
       {QStringLiteral("TableSay"), QStringLiteral("PromptTable")}},
      {"Enter on a table",
       [&] { fromList(true, QStringLiteral("BotTable"), Pick::Enter); },
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")}},
      {"a double click on the table the member is at",
       [&] { fromList(true, QStringLiteral("BotTable"), Pick::DoubleClick); },
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")},
       "Error: Already located on table.."},
      {"Join on a protected table, a wrong password",
       [&] {
         fromList(true, QStringLiteral("LockTable"), Pick::JoinButton);
         answerPrompt(QStringLiteral("nope"));
       },
       {}},
      {"the menu's prompt for a protected table",
       [&] { fromPrompt(QStringLiteral("jointable"), QStringLiteral("LockTable")); },
       {}},
      {"Enter on a full table",
       [&] {
         // Bob, Carol, Admin and five new members take its eight seats.
         bob->send(out::TableCreate(QStringLiteral("FullTable"), QString(), QStringLiteral("full")));
         for (const char *name : {"Carol", "Admin", "Full1", "Full2", "Full3", "Full4", "Full5"}) {
           const QString nick = QString::fromLatin1(name);
           if (nick.startsWith(u'F')) {
             ASSERT_TRUE(Bot(server.port(), nick, LoadMember::Goal::Register).signedOn()) << name;
           }
           seated.push_back(std::make_unique<Bot>(server.port(), nick));
           ASSERT_TRUE(seated.back()->signedOn()) << name;
           seated.back()->send(out::TableJoin(QStringLiteral("FullTable")));
         }
         ASSERT_TRUE(waitUntil([&] { return server.output().count("TableOpened FullTable") == 8; }))
             << server.output().toStdString();
         fromList(true, QStringLiteral("FullTable"), Pick::Enter);
       },
       {}},
      {"Accept on a room invitation",
       [&] {
         bob->send(out::RoomJoin(QStringLiteral("Bobsroom")));
         bob->send(out::RoomInvite(QStringLiteral("Alice"), QStringLiteral("Bobsroom")));
         ChatInvite *card = nullptr;
         ASSERT_TRUE(waitUntil([&] {
           card = alice.windows->loadedInvitation(QStringLiteral("Bobsroom"));
           return card && xdesktop::onScreen(card);
         })) << "no invitation\n"
             << server.output().toStdString();
         ASSERT_TRUE(clickedInto(card));
         QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Bobsroom")}},
      {"Accept on a table invitation",
       [&] {
         bob->send(out::TableInvite(QStringLiteral("Alice"), QStringLiteral("InviteTable")));
         GameInvite *card = nullptr;
         ASSERT_TRUE(waitUntil([&] {
           card = alice.windows->tableLobby()->loadedInvitations().value(0);
           return card && xdesktop::onScreen(card);
         })) << "no invitation\n"
             << server.output().toStdString();
         ASSERT_TRUE(clickedInto(card));
         QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
       },
       {QStringLiteral("TableSay"), QStringLiteral("InviteTable")}},
  };
  int n = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QString words = QStringLiteral("typed-at-once-%1").arg(++n);
    const qsizetype before = saidThere(row.landing).size();
    row.ask();
    if (HasFatalFailure()) return;
    type(words + u'\n');
    expectLanding(words, row.landing, before, boxes);
    if (row.alsoUp) {
      EXPECT_TRUE(waitUntil([&] {
        return boxSaying(boxes, QLatin1String(row.alsoUp), QString()) != nullptr;
      })) << "Enter closed the box before it was read";
    }
    xdesktop::snapshot(QStringLiteral("join-") + QString::fromLatin1(row.what).replace(u' ', u'-'));
    for (const QPointer<QMessageBox> &box : boxes.shown)
      if (box) box->close();
  }
}

// On a loaded machine the window manager falls behind the program: the room
// window asked forward may count as active in the program at once, while the
// window manager has not yet moved the keyboard to it. The window the member
// asked from keeps the keyboard until then; were it closed first, the X
// server would leave the keyboard with no window and the keys typed
// meanwhile would be lost. Every key lands in the room, in order.
TEST_F(KeysForAJoin, ReachThePlaceWhileTheWindowManagerLags) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  BoxTrap boxes;
  const struct {
    const char *what;
    const char *place;
    std::function<QWidget *()> ready;  // the window the member acts in, in use
    std::function<void(QWidget *)> act;
  } rows[] = {
      {"Accept on a room invitation", "Heldroom",
       [&]() -> QWidget * {
         bob->send(out::RoomJoin(QStringLiteral("Heldroom")));
         bob->send(out::RoomInvite(QStringLiteral("Alice"), QStringLiteral("Heldroom")));
         ChatInvite *card = nullptr;
         const bool shown = waitUntil([&] {
           card = alice.windows->loadedInvitation(QStringLiteral("Heldroom"));
           return card && xdesktop::onScreen(card);
         });
         return shown && clickedInto(card) ? card : nullptr;
       },
       [](QWidget *card) {
         QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
       }},
      {"a double click on a room in the room list", "Poker Talk",
       [&]() -> QWidget * {
         return clickedInto(main) ? openList(false, QStringLiteral("Poker Talk")) : nullptr;
       },
       [](QWidget *list) { doubleClick(static_cast<ListDialog *>(list), QStringLiteral("Poker Talk")); }},
      {"Enter on the password prompt of a protected room", "Hushroom",
       [&]() -> QWidget * {
         fromList(false, QStringLiteral("Hushroom"), Pick::JoinButton);
         ChatPassword *prompt = nullptr;
         waitUntil([&] { return (prompt = qobject_cast<ChatPassword *>(focused())) != nullptr; });
         return prompt;
       },
       [&](QWidget *) { type(QStringLiteral("hush\n")); }},
      {"Enter on the menu's prompt for a room", "Heldprompt",
       [&]() -> QWidget * {
         if (!clickedInto(main)) return nullptr;
         main->item(QStringLiteral("joinroom"))->trigger();
         QInputDialog *prompt = nullptr;
         waitUntil([&] { return (prompt = qobject_cast<QInputDialog *>(focused())) != nullptr; });
         if (prompt) prompt->setTextValue(QString());
         return prompt;
       },
       [&](QWidget *) { type(QStringLiteral("Heldprompt\n")); }},
  };
  int n = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QString words = QStringLiteral("typed-while-held-%1").arg(++n);
    const Landing landing{QStringLiteral("RoomSay"), QString::fromLatin1(row.place)};
    const qsizetype before = saidThere(landing).size();
    const QPointer<QWidget> from = row.ready();
    ASSERT_TRUE(from) << "the window to act in is not in use";
    {
      xdesktop::HeldWindowManager held;
      if (!held.held()) GTEST_SKIP() << "no window manager to hold";
      row.act(from);
      type(words.left(6));
      // The place has opened and is asked forward; the window manager,
      // held, has not moved the keyboard. The member types on.
      ASSERT_TRUE(waitUntil([&] { return room->tabs().find(landing.place).has_value(); }))
          << "the place did not open";
      type(words.mid(6) + u'\n');
    }
    expectLanding(words, landing, before, boxes);
    EXPECT_TRUE(waitUntil([&] { return !from || !from->isVisible(); })) << "the window asked from stayed";
  }
}

// The server answers late, or never: keys typed at once for a join still go
// to the place when its answer comes after five seconds; when none comes in
// time a box shows them unsent, and the answer that comes after never
// sends them.
TEST_F(KeysForAJoin, WaitForALateAnswerAndAreNeverSentWithoutOne) {
  RoomMember &alice = *aliceClient;
  BoxTrap boxes;
  const struct {
    const char *what;
    bool tables;
    const char *place;
    int answerAfterMs;
    Landing landing;
  } rows[] = {
      {"a room answered after five seconds",
       false,
       "Poker Talk",
       5000,
       {QStringLiteral("RoomSay"), QStringLiteral("Poker Talk")}},
      {"a table answered after five seconds",
       true,
       "BotTable",
       5000,
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")}},
      {"a room answered only after the member was told", false, "Tavemo General Chat", -1, {}},
  };
  int n = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QString words = QStringLiteral("typed-before-the-answer-%1").arg(++n);
    const QString place = QString::fromLatin1(row.place);
    const qsizetype before = saidThere(row.landing).size();
    ASSERT_TRUE(clickedInto(main));
    ListDialog *list = openList(row.tables, place);
    ASSERT_TRUE(list) << "the list did not come up in use";
    server.pause();
    doubleClick(list, place);
    type(words + u'\n');
    if (row.answerAfterMs >= 0) {
      QTest::qWait(row.answerAfterMs);
    } else {
      EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, words) != nullptr; }, 30000))
          << "no box says the words were not sent";
    }
    server.resume();
    if (row.answerAfterMs < 0) {
      ASSERT_TRUE(alice.hasUsers(place, {"Alice"})) << server.output().toStdString();
      QTest::qWait(kSettleMs);
      EXPECT_FALSE(heardAnywhere(server.output(), words)) << server.output().toStdString();
    } else {
      expectLanding(words, row.landing, before, boxes);
    }
  }
}
