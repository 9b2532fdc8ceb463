// Where the member's keys go on an X11 desktop with a window manager. A box
// or window the server or a partner opens while the member types takes no
// key from the window in use, and stays until the member closes it; a
// window the member opens to type in opens with the keyboard in its input
// line. Keys are pressed through the X server and go to the window the
// window manager gave the focus, as a real keyboard's do; the windows are
// the ones the window registry makes, wired as the program wires them.

#include "x11/keysdesk.h"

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

namespace {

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
    // The member clicks into the buddy list, once the window manager has
    // seen the last case's prompt go: a window with a modal prompt mapped
    // hands the keyboard on to the prompt.
    ASSERT_TRUE(waitUntil([&] { return main->findChildren<QInputDialog *>().isEmpty(); }));
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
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
    // The list of the join before goes once the X server moved the keyboard
    // off it, which may come after the room counts as active, and is gone
    // once deleted; the menu item would close it or show the closed one.
    ASSERT_TRUE(waitUntil([&] { return alice.windows->loadedRoomList() == nullptr; }))
        << "the list stayed after the room took the keyboard";
    // The room list opened from the menu, in use, its rows listed.
    main->item(QStringLiteral("findchat"))->trigger();
    ChatJoin *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      list = alice.windows->loadedRoomList();
      return list && list->findRow(name) >= 0 && focused() == list && list->isActiveWindow();
    })) << "the list did not come up in use: "
        << (!list ? "no list" : !list->isVisible() ? "hidden" : list->findRow(name) < 0 ? "no row" : "no keyboard");
    list->setCurrentRow(list->findRow(name));
    c.click(list, list->findRow(name));
    type(line + u'\n');
    EXPECT_TRUE(waitUntil([&] { return !linesSaid(server.output(), name).isEmpty(); }))
        << "nothing said in " << c.room;
    EXPECT_EQ(linesSaid(server.output(), name).join(u'|').toStdString(), line.toStdString());
    EXPECT_TRUE(linesSaid(server.output(), QStringLiteral("Lobby")).isEmpty());
    EXPECT_EQ(room->tabs().selectedTab()->caption.toStdString(), c.room);
    // The window manager may still be moving the keyboard off the list.
    EXPECT_TRUE(waitUntil([&] { return focused() == room; }))
        << "the keyboard stayed with " << (focused() ? focused()->objectName().toStdString() : std::string("none"));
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
