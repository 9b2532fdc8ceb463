#pragma once

// The desk of the X11 tests of where the member's keys go: Alice's client
// on a virtual display with a window manager, keys pressed through the X
// server to the window that has the focus, and what the stand-in heard.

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
#include "rooms/windows/creationform.h"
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

// A member typing steadily: a key every 25 ms, four short lines a second.
inline constexpr int kKeyMs = 25;
// Long enough for the window manager to hand the focus to a new window.
inline constexpr int kSettleMs = 400;
// Words typed for a join land once the answer came: some ways to ask send
// after many timer steps of their own (the new-table form's), which a
// loaded machine stretches past the usual 5 s.
inline constexpr int kLandingMs = 30000;

// The keyboard test's own desk, for its arrivals.
struct Arrival;
struct Desk;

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
inline QStringList linesSaid(const QByteArray &log, const QString &room) {
  static const QRegularExpression said(QStringLiteral("<- 2/7 \\S+ (.*)$"));
  QStringList out;
  for (const QByteArray &row : log.split('\n')) {
    const QRegularExpressionMatch m = said.match(QString::fromLatin1(row).trimmed());
    if (m.hasMatch() && m.captured(1).startsWith(room + u':')) out << m.captured(1).mid(room.size() + 1);
  }
  return out;
}

// The lines the stand-in received as `message` (RoomSay, TableSay) for
// `place`, in order, from its frame log.
inline QStringList saidAt(const QByteArray &log, const QString &message, const QString &place) {
  const QString head =
      QStringLiteral("<- ") +
      (message == QLatin1String("TableSay") ? QStringLiteral("7/5 ") : QStringLiteral("2/7 ")) + message +
      u' ' + place + (message == QLatin1String("TableSay") ? QStringLiteral("\\x01") : QStringLiteral(":"));
  QStringList out;
  for (const QByteArray &row : log.split('\n')) {
    const QString line = QString::fromUtf8(row).trimmed();
    if (const qsizetype at = line.indexOf(head); at >= 0) out << line.mid(at + head.size());
  }
  return out;
}

// The texts of the frames named `message` the member's client sent, in order.
inline QStringList sent(const QByteArray &log, const QString &message) {
  const QString head = QStringLiteral(" <- ");
  const QString name = u' ' + message + u' ';
  QStringList out;
  for (const QByteArray &row : log.split('\n')) {
    const QString line = QString::fromUtf8(row).trimmed();
    const qsizetype at = line.indexOf(head);
    if (at < 0) continue;
    const qsizetype named = line.indexOf(name, at);
    if (named >= 0) out << line.mid(named + name.size());
  }
  return out;
}

// The member clicks into `widget` with the mouse, and it has the keyboard.
inline void clickInto(QWidget *widget) {
  xdesktop::Mouse mouse;
  ASSERT_TRUE(mouse.usable());
  // The member sees the window before clicking it: nothing is over it.
  widget->window()->raise();
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  mouse.clickAt(widget->mapToGlobal(widget->rect().center()));
  ASSERT_TRUE(waitUntil([&] { return widget->hasFocus() && widget->window()->isActiveWindow(); }, 10000))
      << "the click did not give it the keyboard";
}

// The box on screen titled `title` whose text holds `part`, if any.
inline QMessageBox *boxSaying(const BoxTrap &boxes, const QString &title, const QString &part) {
  for (const QPointer<QMessageBox> &box : boxes.shown)
    if (box && box->isVisible() && box->windowTitle() == title && box->text().contains(part)) return box;
  return nullptr;
}

inline const QString kNotSent = QStringLiteral("Error: Not Sent..");

// Where a row's words must be found: said as `message` at `place`, or
// nowhere (`message` empty) with a box that shows them unsent.
struct Landing {
  QString message;
  QString place;
};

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

  // The table list or the room list, if loaded.
  ListDialog *loadedList(bool tables) const {
    return tables ? static_cast<ListDialog *>(aliceClient->windows->tableLobby()->loadedTableList())
                  : static_cast<ListDialog *>(aliceClient->windows->loadedRoomList());
  }
  // The room list or the table list opened from the menu, in use, `name`
  // among its rows and chosen.
  ListDialog *openList(bool tables, const QString &name) {
    ListDialog *list = nullptr;
    main->item(QLatin1String(tables ? "mnufindtable" : "findchat"))->trigger();
    const bool up = waitUntil([&] {
      list = loadedList(tables);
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
  // The buddy list menu's prompt `item` in use, emptied; null when it did
  // not come.
  QInputDialog *openPrompt(const QString &item) {
    if (!clickedInto(main)) return nullptr;
    main->item(item)->trigger();
    QInputDialog *prompt = nullptr;
    if (!waitUntil([&] { return (prompt = qobject_cast<QInputDialog *>(focused())) != nullptr; })) {
      ADD_FAILURE() << "the prompt did not take the keyboard";
      return nullptr;
    }
    prompt->setTextValue(QString());
    return prompt;
  }
  // The member types `name` into the buddy list menu's prompt `item`.
  void intoPrompt(const QString &item, const QString &name) {
    ASSERT_TRUE(openPrompt(item));
    type(name);
  }
  // The member answers the buddy list menu's prompt `item` with `name` and Enter.
  void fromPrompt(const QString &item, const QString &name) {
    ASSERT_NO_FATAL_FAILURE(intoPrompt(item, name));
    type(QStringLiteral("\n"));
  }
  // The member types `line` into the console's input line, clicked into,
  // after the "/" it holds.
  void fromConsole(const QString &line) {
    ChatDB *console = aliceClient->windows->console();
    console->show();
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(console); }));
    ASSERT_NO_FATAL_FAILURE(clickInto(console->input()));
    ASSERT_TRUE(waitUntil([&] { return focused() == console; })) << "the console is not in use";
    type(line);
  }
  // The creation form in use: the member names the new place.
  void nameNewPlace(const QString &name) {
    CreationForm *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<CreationForm *>(focused())) != nullptr; }))
        << "no creation form in use";
    form->findChild<QLineEdit *>(QStringLiteral("ChanName"))->setText(name);
  }
  // The member clicks Create on the creation form in use.
  void pressCreate() {
    auto *form = qobject_cast<CreationForm *>(focused());
    ASSERT_TRUE(form) << "no creation form in use";
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("XPButton1")), Qt::LeftButton);
  }
  // The creation form in use: the member names the new place and clicks
  // Create.
  void create(const QString &name) {
    ASSERT_NO_FATAL_FAILURE(nameNewPlace(name));
    pressCreate();
  }
  // The form for a new room, opened from the buddy list's menu and named.
  void newRoomForm(const QString &name) {
    ASSERT_TRUE(clickedInto(main));
    main->item(QStringLiteral("startchat"))->trigger();
    nameNewPlace(name);
  }
  // Bob invites Alice into `room`: the invitation on screen, in use; null
  // when it did not come.
  ChatInvite *invitedTo(const QString &room) {
    bob->send(out::RoomJoin(room));
    bob->send(out::RoomInvite(QStringLiteral("Alice"), room));
    ChatInvite *card = nullptr;
    if (!waitUntil([&] {
          card = aliceClient->windows->loadedInvitation(room);
          return card && xdesktop::onScreen(card);
        })) {
      ADD_FAILURE() << "no invitation\n" << server.output().toStdString();
      return nullptr;
    }
    return clickedInto(card) ? card : nullptr;
  }
  // Bob invites Alice to his table `table`: its card comes up, clicked into.
  GameInvite *invitedToTable(const QString &table) {
    bob->send(out::TableInvite(QStringLiteral("Alice"), table));
    GameInvite *card = nullptr;
    if (!waitUntil([&] {
          card = aliceClient->windows->tableLobby()->loadedInvitations().value(0);
          return card && xdesktop::onScreen(card);
        })) {
      ADD_FAILURE() << "no invitation\n" << server.output().toStdString();
      return nullptr;
    }
    return clickedInto(card) ? card : nullptr;
  }
  static void accept(QWidget *card) {
    QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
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
  // The box that shows `words` unsent can be read: no other box of the
  // refusal lies over it, nor a window of the program.
  static void expectUnsentInSight(const BoxTrap &boxes, const QString &words) {
    const QMessageBox *unsent = boxSaying(boxes, kNotSent, words);
    if (!unsent || !xdesktop::syncWithWindowManager()) return;
    const QRect at = xdesktop::frameOnScreen(unsent);
    for (const QPointer<QMessageBox> &box : boxes.shown) {
      if (box && box != unsent && box->isVisible() && xdesktop::frameOnScreen(box).intersects(at)) {
        EXPECT_TRUE(xdesktop::stackedAbove(unsent, box))
            << "the box of what was not sent is under \"" << box->windowTitle().toStdString() << '"';
      }
    }
    for (const QWidget *w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowType() == Qt::Window && xdesktop::frameOnScreen(w).intersects(at)) {
        EXPECT_TRUE(xdesktop::stackedAbove(unsent, w))
            << "the box of what was not sent is under " << w->objectName().toStdString();
      }
    }
  }
  // The words typed at once are found where `landing` says, and only there:
  // the one line said there since `before` lines, whole.
  void expectLanding(const QString &words, const Landing &landing, qsizetype before, const BoxTrap &boxes) {
    if (landing.message.isEmpty()) {
      EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, words) != nullptr; }, kLandingMs))
          << "no box shows " << words.toStdString() << " unsent\n"
          << server.output().toStdString();
      QTest::qWait(kSettleMs);
      expectUnsentInSight(boxes, words);
      EXPECT_FALSE(heardAnywhere(server.output(), words)) << server.output().toStdString();
      return;
    }
    EXPECT_TRUE(waitUntil([&] { return saidThere(landing).size() > before; }, kLandingMs))
        << "nothing said at " << landing.place.toStdString() << "\n"
        << server.output().toStdString();
    QTest::qWait(kSettleMs);
    EXPECT_EQ(saidThere(landing).mid(before).join(u'|').toStdString(), words.toStdString());
    EXPECT_EQ(boxSaying(boxes, kNotSent, words), nullptr);
  }

  // A suite's SetUpTestSuite may ask the stand-in for more.
  static inline QStringList s_serverArguments{QStringLiteral("--log")};
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), s_serverArguments};
  std::unique_ptr<Bot> bob;
  std::vector<std::unique_ptr<Bot>> seated;  // members at a full table
  std::unique_ptr<RoomMember> aliceClient;
  ChatMain *main = nullptr;
};

// How the member turns from the join to another window of the program
// before its answer, and types there.
enum class Turn {
  ClickConversation,     // a click into the conversation with Bob
  ActivateConversation,  // the conversation picked without a click (Alt+Tab, a task bar)
  ClickRoom,             // a click into the Lobby's input line
  ClickConsole,          // a click into the console's input line
  AltTabToRoom,          // Alt+Tab back to the room window, the window in use before
  ClickOtherProgram,     // a click into a window of another program
  ActivateOtherProgram,  // another program's window picked without a click
};

inline bool elsewhere(Turn turn) {
  return turn == Turn::ClickOtherProgram || turn == Turn::ActivateOtherProgram;
}

// The member's other windows, open behind the one in use: a conversation
// with Bob, the console; and where each hears what is typed in it.
class KeysForAJoinTurning : public KeysForAJoin {
 protected:
  void SetUp() override {
    KeysForAJoin::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RoomMember &alice = *aliceClient;
    pm = alice.windows->pm();
    pm->OpenPMTab(QStringLiteral("Bob"));
    console = alice.windows->console();
    console->show();
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(pm) && xdesktop::onScreen(console); }));
  }

  // The member turns to the window `turn` names: it has the keyboard.
  void turnTo(Turn turn) {
    ChatRoom *room = aliceClient->room();
    switch (turn) {
      case Turn::ClickConversation:
        ASSERT_NO_FATAL_FAILURE(clickInto(pm->input(pm->selectedSlot())));
        break;
      case Turn::ActivateConversation:
        pm->input(pm->selectedSlot())->setFocus();
        xdesktop::activate(pm);
        ASSERT_TRUE(waitUntil([&] { return focused() == pm && pm->isActiveWindow(); }, 10000))
            << "the conversation is not in use: X focus " << keyboard.focus() << " ("
            << (focused() ? focused()->objectName().toStdString() : std::string("no window of ours"))
            << "), the conversation " << pm->winId() << (pm->isActiveWindow() ? " active" : " not active")
            << ", Qt's active window "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                             : std::string("none"))
            << ", modal " << (QApplication::activeModalWidget() ? "yes" : "no");
        break;
      case Turn::ClickRoom:
        room->selectTab(*room->tabs().find(QStringLiteral("Lobby")));
        ASSERT_NO_FATAL_FAILURE(clickInto(room->input(room->selectedRoomIndex())));
        break;
      case Turn::ClickConsole:
        ASSERT_NO_FATAL_FAILURE(clickInto(console->input()));
        break;
      case Turn::ClickOtherProgram:
      case Turn::ActivateOtherProgram: {
        other = std::make_unique<xdesktop::OtherProgram>(QRect(880, 660, 320, 220));
        ASSERT_TRUE(waitUntil([&] { return other->shown(); })) << "the other program's window did not show";
        ASSERT_TRUE(xdesktop::syncWithWindowManager());
        if (turn == Turn::ClickOtherProgram) {
          xdesktop::Mouse mouse;
          ASSERT_TRUE(mouse.usable());
          mouse.clickAt(other->rect().center());
        } else {
          other->activate();
        }
        ASSERT_TRUE(waitUntil([&] { return other->hasKeyboard(); }, 10000))
            << "the other program's window did not take the keyboard: focus " << keyboard.focus() << ", it "
            << other->id();
        break;
      }
      case Turn::AltTabToRoom:
        ASSERT_TRUE(keyboard.altTab());
        ASSERT_TRUE(waitUntil([&] { return focused() == room; }, 10000))
            << "Alt+Tab gave the keyboard to "
            << (focused() ? focused()->objectName().toStdString() : std::string("no window of ours"));
        break;
    }
  }
  // The window `turn` names.
  QWidget *turnedTo(Turn turn) const {
    switch (turn) {
      case Turn::ClickConversation:
      case Turn::ActivateConversation:
        return pm;
      case Turn::ClickRoom:
      case Turn::AltTabToRoom:
        return aliceClient->room();
      case Turn::ClickConsole:
        return console;
      case Turn::ClickOtherProgram:
      case Turn::ActivateOtherProgram:
        return nullptr;
    }
    return nullptr;
  }
  // Where `words` typed into the window `turn` names are heard: each of
  // those windows sends them as a message of its own.
  QStringList heardFrom(Turn turn, const QString &words) {
    const QByteArray log = server.output();
    switch (turn) {
      case Turn::ClickConversation:
      case Turn::ActivateConversation:
        return sent(log, QStringLiteral("PmSend")).filter(QStringLiteral("Bob:") + words);
      case Turn::ClickRoom:
      case Turn::AltTabToRoom:
        return saidAt(log, QStringLiteral("RoomSay"), QStringLiteral("Lobby")).filter(words);
      case Turn::ClickConsole:
        return sent(log, QStringLiteral("SessionCommand")).filter(u'/' + words);
      case Turn::ClickOtherProgram:
      case Turn::ActivateOtherProgram:
        return {};
    }
    return {};
  }

  ChatPM *pm = nullptr;
  ChatDB *console = nullptr;
  std::unique_ptr<xdesktop::OtherProgram> other;
};

// The payload of the last frame the stand-in sent that starts `head` (its
// name and the text after it), as the client read it.
inline QByteArray lastFrameSent(const QByteArray &log, const QString &head) {
  QByteArray payload;
  const QByteArray marker = " -> ";
  for (const QByteArray &row : log.split('\n')) {
    const qsizetype at = row.indexOf(marker);
    if (at < 0) continue;
    const QList<QByteArray> fields = row.mid(at + marker.size()).split(' ');
    if (fields.size() < 3) continue;
    const QByteArray text = row.mid(at + marker.size() + fields[0].size() + fields[1].size() + 2);
    if (!QString::fromLatin1(fields[1] + ' ' + text).startsWith(head)) continue;
    payload.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
        payload += static_cast<char>(text.mid(i + 2, 2).toInt(nullptr, 16));
        i += 3;
      } else {
        payload += text[i];
      }
    }
  }
  return payload;
}
