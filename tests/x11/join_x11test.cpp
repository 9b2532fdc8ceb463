// Where the keys go that the member types for a join, on an X11 desktop
// with a window manager: to the place asked for when they reach the window
// asked from or no window, and otherwise to the window they were typed in.
// Keys are pressed through the X server and go to the window the window
// manager gave the focus, as a real keyboard's do; the words are checked in
// the stand-in's frame log.

#include "x11/keysdesk.h"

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
      {"/join in the console of a room the member is banned from",
       [&] { fromConsole(QStringLiteral("join Banroom\n")); },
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
      {"/join of a room in the console",
       [&] { fromConsole(QStringLiteral("join Consoleroom\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Consoleroom")}},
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
      {"Create on the form for a new room, from the menu",
       [&] {
         ASSERT_NO_FATAL_FAILURE(newRoomForm(QStringLiteral("Maderoom")));
         pressCreate();
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Maderoom")}},
      {"Create on the form for a new table, from the table list",
       [&] {
         ASSERT_TRUE(clickedInto(main));
         ListDialog *list = openList(true, QStringLiteral("BotTable"));
         ASSERT_TRUE(list) << "the list did not come up in use";
         QTest::mouseClick(list->button(QStringLiteral("XPButton3")), Qt::LeftButton);
         create(QStringLiteral("Made Table"));
       },
       {QStringLiteral("TableSay"), QStringLiteral("Made Table")}},
      {"Accept on a room invitation",
       [&] {
         ChatInvite *card = invitedTo(QStringLiteral("Bobsroom"));
         ASSERT_TRUE(card);
         accept(card);
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Bobsroom")}},
      {"Accept on a table invitation",
       [&] {
         GameInvite *card = invitedToTable(QStringLiteral("InviteTable"));
         ASSERT_TRUE(card);
         accept(card);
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
       [&]() -> QWidget * { return invitedTo(QStringLiteral("Heldroom")); },
       [](QWidget *card) { accept(card); }},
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
       [&]() -> QWidget * { return openPrompt(QStringLiteral("joinroom")); },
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

// The server answers late, or never, whichever way the member asked: keys
// typed at once for a join still go to the place when its answer comes
// after five seconds; when none comes in time a box shows them unsent, and
// the answer that comes after never sends them.
TEST_F(KeysForAJoin, WaitForALateAnswerAndAreNeverSentWithoutOne) {
  RoomMember &alice = *aliceClient;
  BoxTrap boxes;
  // The list opened and the place chosen, the server still answering.
  const auto listReady = [&](bool tables, const QString &place) {
    ASSERT_TRUE(clickedInto(main));
    ASSERT_TRUE(openList(tables, place)) << "the list did not come up in use";
  };
  const auto listAsks = [&](bool tables, const QString &place) { doubleClick(loadedList(tables), place); };
  const struct {
    const char *what;
    std::function<void()> ready;  // the server still answering
    std::function<void()> act;    // the act that asks, the server held
    const char *place;
    int answerAfterMs;  // -1: only after the member was told
    Landing landing;
  } rows[] = {
      {"a room answered after five seconds",
       [&] { listReady(false, QStringLiteral("Poker Talk")); },
       [&] { listAsks(false, QStringLiteral("Poker Talk")); },
       "Poker Talk",
       5000,
       {QStringLiteral("RoomSay"), QStringLiteral("Poker Talk")}},
      {"a table answered after five seconds",
       [&] { listReady(true, QStringLiteral("BotTable")); },
       [&] { listAsks(true, QStringLiteral("BotTable")); },
       "BotTable",
       5000,
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")}},
      {"/join in the console answered after five seconds",
       [&] { fromConsole(QStringLiteral("join Consolelate")); },
       [&] { type(QStringLiteral("\n")); },
       "Consolelate",
       5000,
       {QStringLiteral("RoomSay"), QStringLiteral("Consolelate")}},
      {"the right password on the prompt of a protected room answered after five seconds",
       [&] {
         fromList(false, QStringLiteral("Hushroom"), Pick::JoinButton);
         ASSERT_TRUE(waitUntil([&] { return qobject_cast<ChatPassword *>(focused()) != nullptr; }))
             << "no password prompt in use";
         type(QStringLiteral("hush"));
       },
       [&] { type(QStringLiteral("\n")); },
       "Hushroom",
       5000,
       {QStringLiteral("RoomSay"), QStringLiteral("Hushroom")}},
      {"the menu's prompt for a table answered after five seconds",
       [&] { intoPrompt(QStringLiteral("jointable"), QStringLiteral("PromptTable")); },
       [&] { type(QStringLiteral("\n")); },
       "PromptTable",
       5000,
       {QStringLiteral("TableSay"), QStringLiteral("PromptTable")}},
      {"a room answered only after the member was told",
       [&] { listReady(false, QStringLiteral("Tavemo General Chat")); },
       [&] { listAsks(false, QStringLiteral("Tavemo General Chat")); },
       "Tavemo General Chat",
       -1,
       {}},
      {"the menu's prompt for a room answered only after the member was told",
       [&] { intoPrompt(QStringLiteral("joinroom"), QStringLiteral("Promptlate")); },
       [&] { type(QStringLiteral("\n")); },
       "Promptlate",
       -1,
       {}},
      {"Accept on a room invitation answered only after the member was told",
       [&] { ASSERT_TRUE(invitedTo(QStringLiteral("Acceptlate"))); },
       [&] { accept(alice.windows->loadedInvitation(QStringLiteral("Acceptlate"))); },
       "Acceptlate",
       -1,
       {}},
      {"Create on the form for a new room answered only after the member was told",
       [&] { newRoomForm(QStringLiteral("Createlate")); },
       [&] { pressCreate(); },
       "Createlate",
       -1,
       {}},
  };
  int n = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QString words = QStringLiteral("typed-before-the-answer-%1").arg(++n);
    const QString place = QString::fromLatin1(row.place);
    const qsizetype before = saidThere(row.landing).size();
    ASSERT_NO_FATAL_FAILURE(row.ready());
    server.pause();
    row.act();
    type(words + u'\n');
    if (row.answerAfterMs >= 0) {
      QTest::qWait(row.answerAfterMs);
    } else {
      EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, words) != nullptr; }, 30000))
          << "no box says the words were not sent";
    }
    server.resume();
    if (row.answerAfterMs < 0) {
      ASSERT_TRUE(waitUntil([&] { return alice.users(place).contains(QStringLiteral("Alice")); }))
          << server.output().toStdString();
      QTest::qWait(kSettleMs);
      EXPECT_FALSE(heardAnywhere(server.output(), words)) << server.output().toStdString();
    } else {
      expectLanding(words, row.landing, before, boxes);
    }
    for (const QPointer<QMessageBox> &box : boxes.shown)
      if (box) box->close();
  }
}

// The member asks for a place and, before its answer, turns to another
// window and types a line there. The line goes where it was typed, whole,
// and nowhere else; what was typed for the place in the window asked from
// goes to the place when the answer lets the member in, which opens it
// without taking the keyboard, or to a box when it refuses.
TEST_F(KeysForAJoinTurning, KeysTypedInTheWindowTurnedToStayThere) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  BoxTrap boxes;
  // The member types `line` into the room's input line, without Enter.
  const auto typedInARoom = [&](const QString &line) {
    ASSERT_TRUE(clickedInto(room));
    room->input(room->selectedRoomIndex())->setFocus();
    type(line);
  };
  // The room list opened from the Lobby's "/findchan", in use, `name` chosen.
  const auto listFromARoom = [&](const QString &name) {
    ASSERT_TRUE(clickedInto(room));
    room->selectTab(*room->tabs().find(QStringLiteral("Lobby")));
    room->input(room->selectedRoomIndex())->setFocus();
    type(QStringLiteral("/findchan\n"));
    ListDialog *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      list = alice.windows->loadedRoomList();
      return list && list->findRow(name) >= 0 && focused() == list && list->isActiveWindow();
    })) << "the list did not come up in use";
    list->setCurrentRow(list->findRow(name));
  };
  const struct {
    const char *what;
    std::function<void()> ready;  // up to the member's last act, the server still answering
    std::function<void()> act;    // the act that asks, the server held
    Landing landing;              // where the words typed for the place go
    int answerAfterMs;
    Turn turn;
  } rows[] = {
      {"a double click in the room list, answered after 1.5 s, a click into a conversation",
       [&] { ASSERT_TRUE(clickedInto(main) && openList(false, QStringLiteral("Poker Talk"))); },
       [&] {
         doubleClick(static_cast<ListDialog *>(alice.windows->loadedRoomList()),
                     QStringLiteral("Poker Talk"));
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Poker Talk")},
       1500,
       Turn::ClickConversation},
      {"Join in the room list, answered after 6 s, the conversation picked without a click",
       [&] { ASSERT_TRUE(clickedInto(main) && openList(false, QStringLiteral("Tavemo General Chat"))); },
       [&] {
         QTest::mouseClick(alice.windows->loadedRoomList()->button(QStringLiteral("XPButton4")),
                           Qt::LeftButton);
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Tavemo General Chat")},
       6000,
       Turn::ActivateConversation},
      {"Enter in the table list, answered after 1.5 s, a click into another room",
       [&] {
         ListDialog *list = nullptr;
         ASSERT_TRUE(clickedInto(main) && (list = openList(true, QStringLiteral("BotTable"))));
         list->list()->setFocus();
         ASSERT_TRUE(waitUntil([&] { return list->list()->hasFocus(); }));
       },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")},
       1500,
       Turn::ClickRoom},
      {"/join in a room, answered after 6 s, a click into the console",
       [&] { typedInARoom(QStringLiteral("/join Slashroom")); },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Slashroom")},
       6000,
       Turn::ClickConsole},
      {"the menu's prompt, answered after 1.5 s, a click into another room",
       [&] { intoPrompt(QStringLiteral("joinroom"), QStringLiteral("Promptroom")); },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Promptroom")},
       1500,
       Turn::ClickRoom},
      {"a room link in the conversation, answered after 1.5 s, a click into another room",
       [&] { ASSERT_TRUE(clickedInto(pm)); },
       [&] {
         Q_EMIT pm->view(pm->selectedSlot())->linkClicked(ViewLink{{}, QStringLiteral("tav://Linkroom")});
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Linkroom")},
       1500,
       Turn::ClickRoom},
      {"Accept on an invitation, answered after 1.5 s, a click into the conversation",
       [&] { ASSERT_TRUE(invitedTo(QStringLiteral("Bobsroom"))); },
       [&] { accept(alice.windows->loadedInvitation(QStringLiteral("Bobsroom"))); },
       {QStringLiteral("RoomSay"), QStringLiteral("Bobsroom")},
       1500,
       Turn::ClickConversation},
      {"a double click in the room list opened from a room, answered after 1.5 s, Alt+Tab back to the room",
       [&] { listFromARoom(QStringLiteral("Help Desk")); },
       [&] { doubleClick(alice.windows->loadedRoomList(), QStringLiteral("Help Desk")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Help Desk")},
       1500,
       Turn::AltTabToRoom},
      {"Enter in the room list opened from a room, answered after 1.5 s, Alt+Tab back to the room",
       [&] {
         bob->send(out::RoomJoin(QStringLiteral("Listroom")));
         ASSERT_TRUE(waitUntil([&] { return server.output().contains("RoomJoined Listroom"); }));
         ASSERT_NO_FATAL_FAILURE(listFromARoom(QStringLiteral("Listroom")));
         ListDialog *list = alice.windows->loadedRoomList();
         list->list()->setFocus();
         ASSERT_TRUE(waitUntil([&] { return list->list()->hasFocus(); }));
       },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Listroom")},
       1500,
       Turn::AltTabToRoom},
      {"the menu's prompt for a room, answered after 6 s, a click into the conversation",
       [&] { intoPrompt(QStringLiteral("joinroom"), QStringLiteral("Promptsix")); },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Promptsix")},
       6000,
       Turn::ClickConversation},
      {"/join in the console, answered after 6 s, another program's window picked without a click",
       [&] { fromConsole(QStringLiteral("join Consolesix")); },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Consolesix")},
       6000,
       Turn::ActivateOtherProgram},
      {"/join in a room, answered after 1.5 s, a click into another program's window",
       [&] { typedInARoom(QStringLiteral("/join Elsewhereroom")); },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Elsewhereroom")},
       1500,
       Turn::ClickOtherProgram},
      {"a double click in the room list, answered after 6 s, another program's window picked without a click",
       [&] { ASSERT_TRUE(clickedInto(main) && openList(false, QStringLiteral("Poker Talk"))); },
       [&] {
         doubleClick(static_cast<ListDialog *>(alice.windows->loadedRoomList()),
                     QStringLiteral("Poker Talk"));
       },
       {QStringLiteral("RoomSay"), QStringLiteral("Poker Talk")},
       6000,
       Turn::ActivateOtherProgram},
      {"/join in the console, answered after 1.5 s, a click into a conversation",
       [&] { fromConsole(QStringLiteral("join Consolewait")); },
       [&] { type(QStringLiteral("\n")); },
       {QStringLiteral("RoomSay"), QStringLiteral("Consolewait")},
       1500,
       Turn::ClickConversation},
      {"/join in the console of a room the member is banned from, refused after 1.5 s, a click into another "
       "room",
       [&] { fromConsole(QStringLiteral("join Banroom")); },
       [&] { type(QStringLiteral("\n")); },
       {},
       1500,
       Turn::ClickRoom},
      {"the menu's prompt for a table that is not there, refused after 6 s, a click into the console",
       [&] { intoPrompt(QStringLiteral("jointable"), QStringLiteral("Waittable")); },
       [&] { type(QStringLiteral("\n")); },
       {},
       6000,
       Turn::ClickConsole},
      {"Join in the table list, answered after 1.5 s, a click into the console",
       [&] { ASSERT_TRUE(clickedInto(main) && openList(true, QStringLiteral("BotTable"))); },
       [&] {
         QTest::mouseClick(
             alice.windows->tableLobby()->loadedTableList()->button(QStringLiteral("XPButton4")),
             Qt::LeftButton);
       },
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")},
       1500,
       Turn::ClickConsole},
      {"Accept on a table invitation, answered after 1.5 s, a click into the conversation",
       [&] { ASSERT_TRUE(invitedToTable(QStringLiteral("InviteTable"))); },
       [&] { accept(alice.windows->tableLobby()->loadedInvitations().value(0)); },
       {QStringLiteral("TableSay"), QStringLiteral("InviteTable")},
       1500,
       Turn::ClickConversation},
      {"Create on the form for a new room, answered after 1.5 s, a click into another room",
       [&] { newRoomForm(QStringLiteral("Waitmade")); },
       [&] { pressCreate(); },
       {QStringLiteral("RoomSay"), QStringLiteral("Waitmade")},
       1500,
       Turn::ClickRoom},
      {"Enter on the password prompt, a wrong password refused after 1.5 s, a click into the conversation",
       [&] {
         fromList(false, QStringLiteral("Hushroom"), Pick::JoinButton);
         ASSERT_TRUE(waitUntil([&] { return qobject_cast<ChatPassword *>(focused()) != nullptr; }))
             << "no password prompt in use";
         type(QStringLiteral("nope"));
       },
       [&] { type(QStringLiteral("\n")); },
       {},
       1500,
       Turn::ClickConversation},
      {"a double click on a room the member is banned from, refused after 1.5 s, a click into a conversation",
       [&] { ASSERT_TRUE(clickedInto(main) && openList(false, QStringLiteral("Banroom"))); },
       [&] {
         doubleClick(static_cast<ListDialog *>(alice.windows->loadedRoomList()), QStringLiteral("Banroom"));
       },
       {},
       1500,
       Turn::ClickConversation},
  };
  int n = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    ++n;
    const QString held = QStringLiteral("typed-for-the-place-%1").arg(n);
    const QString mine = QStringLiteral("typed-where-turned-%1").arg(n);
    ASSERT_NO_FATAL_FAILURE(row.ready());
    server.pause();
    QElapsedTimer since;
    since.start();
    row.act();
    type(held + u'\n');
    ASSERT_NO_FATAL_FAILURE(turnTo(row.turn));
    type(mine + u'\n');
    QTest::qWait(qMax(0, row.answerAfterMs - static_cast<int>(since.elapsed())));
    // On a loaded machine the member's acts may outlast the join's wait
    // (10 s): an answer that late is given up, and the box has the keys.
    const bool answeredLate = since.elapsed() >= 9000;
    server.resume();
    // The answer has come: the place opened, or the box said it did not.
    if (row.landing.message.isEmpty()) {
      EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, held) != nullptr; }))
          << "no box shows " << held.toStdString() << " unsent";
      // The server's own words come with it.
      EXPECT_TRUE(
          waitUntil([&] { return boxSaying(boxes, QStringLiteral("Attention!"), QString()) != nullptr; }));
      expectUnsentInSight(boxes, held);
    } else {
      EXPECT_TRUE(waitUntil([&] {
        return saidThere(row.landing).contains(held) || (answeredLate && boxSaying(boxes, kNotSent, held));
      })) << held.toStdString()
          << " was not said at " << row.landing.place.toStdString() << "\n"
          << server.output().toStdString();
      QTest::qWait(kSettleMs);
      EXPECT_FALSE(saidThere(row.landing).contains(held) && boxSaying(boxes, kNotSent, held))
          << "said and shown unsent";
    }
    if (elsewhere(row.turn)) {
      // Typed into the other program: the program hears none of it.
      QTest::qWait(kSettleMs);
      EXPECT_EQ(heardIn(server.output(), mine), 0) << server.output().toStdString();
      EXPECT_TRUE(other->hasKeyboard()) << "the place took the keyboard from the other program";
    } else {
      EXPECT_TRUE(waitUntil([&] { return heardFrom(row.turn, mine).size() == 1; }))
          << mine.toStdString() << " did not go where it was typed\n"
          << server.output().toStdString();
      QTest::qWait(kSettleMs);
      EXPECT_EQ(heardFrom(row.turn, mine).size(), 1) << "said twice";
      EXPECT_EQ(heardIn(server.output(), mine), 1) << "heard elsewhere too\n"
                                                   << server.output().toStdString();
    }
    if (row.landing.message.isEmpty()) {
      EXPECT_FALSE(heardAnywhere(server.output(), held));
    }
    EXPECT_EQ(boxSaying(boxes, kNotSent, mine), nullptr) << "the box took the words typed elsewhere";
    EXPECT_EQ(focused(), turnedTo(row.turn)) << "the place took the keyboard from the window turned to";
    xdesktop::snapshot(QStringLiteral("turned-%1").arg(n));
    for (const QPointer<QMessageBox> &box : boxes.shown)
      if (box) box->close();
    other.reset();
  }
}

// The server answers a join only after the hold gave up (its box told the
// member what was typed for it), while the member types slowly in a
// conversation: the place opens without the keyboard, and the line goes
// to Bob whole, none of it to the place.
TEST_F(KeysForAJoinTurning, AnAnswerAfterTheHoldGaveUpTakesNoKey) {
  RoomMember &alice = *aliceClient;
  BoxTrap boxes;
  const QString place = QStringLiteral("Poker Talk");
  ASSERT_TRUE(clickedInto(main));
  ListDialog *list = openList(false, place);
  ASSERT_TRUE(list);
  server.pause();
  doubleClick(list, place);
  type(QStringLiteral("typed-before-the-hold-gave-up\n"));
  ASSERT_TRUE(
      waitUntil([&] { return boxSaying(boxes, kNotSent, QStringLiteral("typed-before")) != nullptr; }, 30000))
      << "no box told the member";
  ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConversation));
  const QString line = QStringLiteral("typed-slowly-across-the-answer");
  const auto typeSlowly = [&](const QString &part) {
    for (QChar c : part) {
      ASSERT_TRUE(keyboard.press(c));
      QTest::qWait(150);
    }
  };
  typeSlowly(line.left(12));
  server.resume();
  ASSERT_TRUE(alice.hasUsers(place, {"Alice"})) << server.output().toStdString();
  typeSlowly(line.mid(12) + u'\n');
  EXPECT_TRUE(waitUntil([&] { return heardFrom(Turn::ClickConversation, line).size() == 1; }))
      << server.output().toStdString();
  QTest::qWait(kSettleMs);
  EXPECT_TRUE(saidThere({QStringLiteral("RoomSay"), place}).isEmpty()) << server.output().toStdString();
  EXPECT_EQ(focused(), pm) << "the place took the keyboard";
}

// A second join while the first waits: each place gets only the keys typed
// for it, in the window asked from.
TEST_F(KeysForAJoinTurning, EachOfTwoJoinsGetsTheKeysTypedForIt) {
  RoomMember &alice = *aliceClient;
  const QString first = QStringLiteral("Poker Talk");
  const QString second = QStringLiteral("Tavemo General Chat");
  ASSERT_TRUE(clickedInto(main));
  ListDialog *list = openList(false, first);
  ASSERT_TRUE(list);
  server.pause();
  doubleClick(list, first);
  type(QStringLiteral("for-the-first\n"));
  ASSERT_TRUE(waitUntil([&] { return !list->joining() && list->list()->isVisible(); }));
  doubleClick(list, second);
  type(QStringLiteral("for-the-second\n"));
  server.resume();
  ASSERT_TRUE(alice.hasUsers(first, {"Alice"}) && alice.hasUsers(second, {"Alice"}))
      << server.output().toStdString();
  EXPECT_TRUE(waitUntil([&] { return saidThere({QStringLiteral("RoomSay"), second}).size() == 1; }));
  QTest::qWait(kSettleMs);
  EXPECT_EQ(saidThere({QStringLiteral("RoomSay"), first}).join(u'|').toStdString(), "for-the-first");
  EXPECT_EQ(saidThere({QStringLiteral("RoomSay"), second}).join(u'|').toStdString(), "for-the-second");
}

// The server answers a join twice. The first answer opens the place and
// takes the keys typed for it; the second, which comes while the member
// types in a conversation, opens nothing more and takes no key.
TEST_F(KeysForAJoinTurning, AnAnswerThatComesTwiceTakesTheKeysOnce) {
  RoomMember &alice = *aliceClient;
  const struct {
    bool tables;
    const char *place;
    Landing landing;
    int type, subtype;
    const char *answer;
  } rows[] = {
      {false,
       "Poker Talk",
       {QStringLiteral("RoomSay"), QStringLiteral("Poker Talk")},
       2,
       4,
       "RoomJoined Poker Talk"},
      {true,
       "BotTable",
       {QStringLiteral("TableSay"), QStringLiteral("BotTable")},
       7,
       1,
       "TableOpened BotTable"},
  };
  int n = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.place);
    ++n;
    const QString held = QStringLiteral("typed-for-the-first-answer-%1").arg(n);
    const QString mine = QStringLiteral("typed-across-the-second-%1").arg(n);
    const QString place = QString::fromLatin1(row.place);
    ASSERT_TRUE(clickedInto(main));
    ListDialog *list = openList(row.tables, place);
    ASSERT_TRUE(list);
    server.pause();
    doubleClick(list, place);
    type(held + u'\n');
    server.resume();
    ASSERT_TRUE(waitUntil([&] { return saidThere(row.landing).contains(held); }))
        << server.output().toStdString();
    const QByteArray answer = lastFrameSent(server.output(), QString::fromLatin1(row.answer));
    ASSERT_FALSE(answer.isEmpty()) << server.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConversation));
    type(mine.left(8));
    alice.net->dispatcher.DispatchServerPacket(row.type, row.subtype, answer);
    type(mine.mid(8) + u'\n');
    EXPECT_TRUE(waitUntil([&] { return heardFrom(Turn::ClickConversation, mine).size() == 1; }))
        << server.output().toStdString();
    QTest::qWait(kSettleMs);
    EXPECT_EQ(saidThere(row.landing).join(u'|').toStdString(), held.toStdString());
    EXPECT_EQ(focused(), pm) << "the second answer took the keyboard";
  }
}

// The window manager keeps the room window back (it is on another virtual
// desktop) when the joined room opens: the keys typed in the window asked
// from go to the room, for ten seconds at most, when that window goes; and
// once the member turns to a conversation, the lines typed there go to Bob.
TEST_F(KeysForAJoinTurning, APlaceKeptBackByTheWindowManagerTakesNoKeyFromTheWindowTurnedTo) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  const QString place = QStringLiteral("Poker Talk");
  xdesktop::toDesktop(room, 1);
  ASSERT_TRUE(waitUntil([&] { return !xdesktop::onScreen(room); })) << "the room window stayed on screen";
  ASSERT_TRUE(openPrompt(QStringLiteral("joinroom")));
  type(place + u'\n');
  ASSERT_TRUE(alice.hasUsers(place, {"Alice"})) << server.output().toStdString();
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  if (focused() == room) GTEST_SKIP() << "the window manager gave the room the keyboard";
  // The prompt asked from stays with the keyboard, typing for the room,
  // not the buddy list behind it.
  const QPointer<QInputDialog> prompt = qobject_cast<QInputDialog *>(focused());
  EXPECT_TRUE(prompt) << "the keyboard went to "
                      << (focused() ? focused()->objectName().toStdString() : std::string("none"));
  type(QStringLiteral("typed-before-turning\n"));
  // Not for ever: the prompt goes, and what is typed after is not the room's.
  EXPECT_TRUE(waitUntil([&] { return !prompt || !prompt->isVisible(); }, 30000)) << "the prompt stayed";
  type(QStringLiteral("typed-once-it-went\n"));
  ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ActivateConversation));
  type(QStringLiteral("first-line-for-bob\nsecond-line-for-bob\n"));
  EXPECT_TRUE(waitUntil([&] {
    return heardFrom(Turn::ClickConversation, QStringLiteral("first-line-for-bob")).size() == 1 &&
           heardFrom(Turn::ClickConversation, QStringLiteral("second-line-for-bob")).size() == 1;
  })) << server.output().toStdString();
  QTest::qWait(kSettleMs);
  EXPECT_EQ(saidThere({QStringLiteral("RoomSay"), place}).join(u'|').toStdString(), "typed-before-turning");
  EXPECT_FALSE(heardAnywhere(server.output(), QStringLiteral("typed-once-it-went")));
  xdesktop::toDesktop(room, 0);
}

// A server that answers joins late: a notice about something else (a
// message to a member who is away) while a join waits ends nothing; the
// keys typed for the place reach it when its answer comes.
class SlowJoins : public KeysForAJoinTurning {
 protected:
  static void SetUpTestSuite() {
    s_serverArguments = {QStringLiteral("--log"), QStringLiteral("--join-delay"), QStringLiteral("2500")};
  }
  static void TearDownTestSuite() { s_serverArguments = {QStringLiteral("--log")}; }
};

TEST_F(SlowJoins, ANoticeAboutSomethingElseEndsNoJoin) {
  RoomMember &alice = *aliceClient;
  BoxTrap boxes;
  const QString place = QStringLiteral("Poker Talk");
  ASSERT_TRUE(clickedInto(main));
  ListDialog *list = openList(false, place);
  ASSERT_TRUE(list);
  doubleClick(list, place);
  type(QStringLiteral("typed-through-a-notice\n"));
  alice.windowsSend.SendPacket(out::PmSend(QStringLiteral("Carol"), QStringLiteral("are you there?")));
  ASSERT_TRUE(waitUntil([&] {
    return boxSaying(boxes, QStringLiteral("Attention!"), QStringLiteral("Carol"));
  })) << server.output().toStdString();
  ASSERT_TRUE(alice.hasUsers(place, {"Alice"})) << server.output().toStdString();
  EXPECT_TRUE(waitUntil([&] {
    return saidThere({QStringLiteral("RoomSay"), place}).size() == 1;
  })) << server.output().toStdString();
  EXPECT_EQ(saidThere({QStringLiteral("RoomSay"), place}).join(u'|').toStdString(), "typed-through-a-notice");
  EXPECT_EQ(boxSaying(boxes, kNotSent, QString()), nullptr) << "a box said the room refused";
}

// Letters typed with dead keys for a join reach the place whole, in order
// with the keys around them, whether the window asked from composes them
// (an input line) or takes no input method (a list, a password line).
TEST_F(KeysForAJoinTurning, LettersTypedWithDeadKeysReachThePlaceWhole) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  xdesktop::EuropeanLayout layout(keyboard);
  ASSERT_TRUE(layout.ok()) << "the keyboard layout could not be set";
  const struct {
    const char *what;
    std::function<void()> ready;
    const char *place;
  } rows[] = {
      {"a double click in the room list",
       [&] {
         ListDialog *list = nullptr;
         ASSERT_TRUE(clickedInto(main) && (list = openList(false, QStringLiteral("Poker Talk"))));
         server.pause();
         doubleClick(list, QStringLiteral("Poker Talk"));
       },
       "Poker Talk"},
      {"/join in a room's input line",
       [&] {
         ASSERT_TRUE(clickedInto(room));
         room->input(room->selectedRoomIndex())->setFocus();
         type(QStringLiteral("/join Slashroom"));
         server.pause();
         type(QStringLiteral("\n"));
       },
       "Slashroom"},
      {"Enter on the password prompt",
       [&] {
         ASSERT_NO_FATAL_FAILURE(fromList(false, QStringLiteral("Hushroom"), Pick::JoinButton));
         ASSERT_TRUE(waitUntil([&] { return qobject_cast<ChatPassword *>(focused()) != nullptr; }));
         type(QStringLiteral("hush"));
         server.pause();
         type(QStringLiteral("\n"));
       },
       "Hushroom"},
  };
  const QString words = QStringLiteral("café olá à la fête");
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(row.ready());
    ASSERT_TRUE(keyboard.typeAccented(words + u'\n', kKeyMs));
    server.resume();
    const Landing landing{QStringLiteral("RoomSay"), QString::fromLatin1(row.place)};
    EXPECT_TRUE(waitUntil([&] { return !saidThere(landing).isEmpty(); })) << server.output().toStdString();
    QTest::qWait(kSettleMs);
    EXPECT_EQ(saidThere(landing).join(u'|').toStdString(), words.toStdString());
  }
}

// A dead key struck for a join just before a step of it, its letter typed
// after the step: the place gets the letter whole. The steps: the place
// opens and takes the keyboard, in a window of its own or in the one asked
// from; the room list, its count done, sends the
// join it asked for; the keyboard moves from the line asked from to a
// button of its window.
TEST_F(KeysForAJoinTurning, ADeadKeyStruckJustBeforeAStepOfTheJoinMarksTheLetterAfter) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  xdesktop::EuropeanLayout layout(keyboard);
  ASSERT_TRUE(layout.ok()) << "the keyboard layout could not be set";
  QPointer<ListDialog> list;
  // "/join `place`" and a letter typed in the room's line, the server held.
  const auto slashJoin = [&](const QString &place) {
    ASSERT_TRUE(clickedInto(room));
    room->input(room->selectedRoomIndex())->setFocus();
    type(QStringLiteral("/join ") + place);
    server.pause();
    type(QStringLiteral("\na"));
  };
  const struct {
    const char *what;
    const char *place;
    std::function<void()> ask;   // up to the letter before the dead key, the server held
    std::function<void()> step;  // between the dead key and its letter
  } rows[] = {
      {"the place opens", "Deadroom",
       [&] {
         ASSERT_TRUE(openPrompt(QStringLiteral("joinroom")));
         type(QStringLiteral("Deadroom"));
         server.pause();
         type(QStringLiteral("\na"));
       },
       [&] {
         server.resume();
         ASSERT_TRUE(alice.hasUsers(QStringLiteral("Deadroom"), {"Alice"})) << server.output().toStdString();
         ASSERT_TRUE(waitUntil([&] { return focused() == room; }, 10000))
             << "the place did not take the keyboard";
       }},
      {"the room list sends the join", "Poker Talk",
       [&] {
         ASSERT_TRUE(clickedInto(main) && (list = openList(false, QStringLiteral("Poker Talk"))));
         server.pause();
         doubleClick(list, QStringLiteral("Poker Talk"));
         ASSERT_FALSE(list->list()->isVisible()) << "the list did not count";
         type(QStringLiteral("a"));
       },
       [&] {
         ASSERT_TRUE(waitUntil([&] { return !list || list->list()->isVisible(); }, 10000))
             << "the list's count did not end";
       }},
      {"the place opens in the window asked from", "Slashopen",
       [&] { ASSERT_NO_FATAL_FAILURE(slashJoin(QStringLiteral("Slashopen"))); },
       [&] {
         server.resume();
         ASSERT_TRUE(alice.hasUsers(QStringLiteral("Slashopen"), {"Alice"})) << server.output().toStdString();
         ASSERT_TRUE(waitUntil([&] {
           return room->input(room->selectedRoomIndex()) == QApplication::focusWidget() &&
                  room->tabs().selectedTab()->caption == QLatin1String("Slashopen");
         })) << "the place's line did not take the keyboard";
       }},
      {"the keyboard moves on from the line asked from to its window's send button", "Slashroom",
       [&] { ASSERT_NO_FATAL_FAILURE(slashJoin(QStringLiteral("Slashroom"))); },
       [&] {
         // The dead key struck in a line that composes, its letter where
         // nothing composes.
         QTest::qWait(kSettleMs);
         room->sendButton()->setFocus();
         ASSERT_TRUE(waitUntil([&] { return room->sendButton()->hasFocus(); }));
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(row.ask());
    ASSERT_TRUE(keyboard.pressKeysym(0xfe51));  // dead_acute
    ASSERT_NO_FATAL_FAILURE(row.step());
    ASSERT_TRUE(keyboard.typeAccented(QStringLiteral("e\n"), kKeyMs));
    server.resume();
    const Landing landing{QStringLiteral("RoomSay"), QString::fromLatin1(row.place)};
    EXPECT_TRUE(waitUntil([&] { return !saidThere(landing).isEmpty(); })) << server.output().toStdString();
    EXPECT_EQ(saidThere(landing).join(u'|').toStdString(), "a\u00e9");
  }
}

// A dead key struck while a join holds keys, or just before the join, and
// the hold ending before its letter comes: the letter is typed where the
// member is then, marked as the dead key would mark it with no join
// waiting, and a dead key from before the join marks nothing. The hold
// ends as the member clicks away, as Alt+Tab picks another window (the
// dead key struck there), and as a refused join's burst ends at its pause.
TEST_F(KeysForAJoinTurning, ADeadKeyPendingAsTheHoldEndsMarksOnlyTheLetterTypedAfterIt) {
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  xdesktop::EuropeanLayout layout(keyboard);
  ASSERT_TRUE(layout.ok()) << "the keyboard layout could not be set";
  BoxTrap boxes;
  constexpr uint32_t kDeadAcute = 0xfe51;
  enum class Dead { BeforeTheEnd, AfterTheEnd, BeforeTheJoin };
  const struct {
    const char *what;
    const char *place;
    const char *placeGets;  // said there; null for a refused place, whose box shows them
    std::function<void()> ask;
    Dead dead;  // when the dead key is struck
    std::function<void()> end;
    Turn where;  // where the letter is typed
    const char *letter;
    const char *heard;
  } rows[] = {
      {"the member clicks into the conversation", "Pendroom", "for-pendroom",
       [&] {
         ASSERT_TRUE(openPrompt(QStringLiteral("joinroom")));
         type(QStringLiteral("Pendroom"));
         server.pause();
         type(QStringLiteral("\nfor-pendroom\n"));
       },
       Dead::BeforeTheEnd, [&] { ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConversation)); },
       Turn::ClickConversation, "e-clicked-to\n", "\u00e9-clicked-to"},
      {"Alt+Tab picks the conversation", "Tabroom", "for-tabroom",
       [&] {
         ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConversation));
         ASSERT_NO_FATAL_FAILURE(fromConsole(QStringLiteral("join Tabroom")));
         server.pause();
         type(QStringLiteral("\nfor-tabroom\n"));
       },
       Dead::AfterTheEnd,
       [&] {
         ASSERT_TRUE(keyboard.altTab());
         ASSERT_TRUE(waitUntil([&] { return focused() == pm && pm->isActiveWindow(); }, 10000))
             << "Alt+Tab gave the keyboard to "
             << (focused() ? focused()->objectName().toStdString() : std::string("no window of ours"));
       },
       Turn::ActivateConversation, "e-tabbed-to\n", "\u00e9-tabbed-to"},
      {"a refused join's burst ends at its pause", "Banroom", nullptr,
       [&] {
         ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickRoom));
         type(QStringLiteral("/join Banroom\nx"));
       },
       Dead::BeforeTheEnd,
       [&] {
         ASSERT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, QStringLiteral("x")) != nullptr; }))
             << "the burst did not end";
         ASSERT_TRUE(waitUntil([&] { return focused() == room; }, 10000)) << "the room lost the keyboard";
       },
       Turn::ClickRoom, "e-after-the-pause\n", "\u00e9-after-the-pause"},
      {"a dead key struck in the form before Create", "Formroom", "",
       [&] {
         ASSERT_NO_FATAL_FAILURE(newRoomForm(QStringLiteral("Formroom")));
         ASSERT_TRUE(keyboard.pressKeysym(kDeadAcute));
         QTest::qWait(kSettleMs);
         pressCreate();
       },
       Dead::BeforeTheJoin, [&] { ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickRoom)); }, Turn::ClickRoom,
       "a-later\n", "a-later"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NO_FATAL_FAILURE(row.ask());
    if (row.dead == Dead::BeforeTheEnd) {
      ASSERT_TRUE(keyboard.pressKeysym(kDeadAcute));
      QTest::qWait(kSettleMs);
    }
    ASSERT_NO_FATAL_FAILURE(row.end());
    if (row.dead == Dead::AfterTheEnd) {
      ASSERT_TRUE(keyboard.pressKeysym(kDeadAcute));
    }
    ASSERT_TRUE(keyboard.typeAccented(QString::fromUtf8(row.letter), kKeyMs));
    server.resume();
    const QString heard = QString::fromUtf8(row.heard);
    EXPECT_TRUE(waitUntil([&] { return !heardFrom(row.where, heard).isEmpty(); }))
        << heard.toStdString() << " was not heard where typed\n"
        << server.output().toStdString();
    const QString place = QString::fromLatin1(row.place);
    if (row.placeGets && *row.placeGets) {
      EXPECT_TRUE(waitUntil([&] {
        return !saidThere({QStringLiteral("RoomSay"), place}).isEmpty();
      })) << server.output().toStdString();
    }
    QTest::qWait(kSettleMs);
    EXPECT_EQ(heardFrom(row.where, heard).size(), 1) << server.output().toStdString();
    // Marked or not, the letter went nowhere else.
    EXPECT_EQ(heardIn(server.output(), heard.mid(1)), 1) << server.output().toStdString();
    if (row.placeGets) {
      EXPECT_EQ(saidThere({QStringLiteral("RoomSay"), place}).join(u'|').toStdString(), row.placeGets);
    }
  }
}

// The connection ends as the member types for a join from the console, a
// dead key struck last: the keys she types on go to the join's box with
// what was held, and the dead key, struck before the drop, marks nothing.
TEST_F(KeysForAJoinTurning, ADeadKeyStruckForAJoinAsTheConnectionEndsMarksNothing) {
  xdesktop::EuropeanLayout layout(keyboard);
  ASSERT_TRUE(layout.ok()) << "the keyboard layout could not be set";
  BoxTrap boxes;
  ASSERT_NO_FATAL_FAILURE(fromConsole(QStringLiteral("join Dropjoin")));
  server.pause();
  type(QStringLiteral("\nc1"));
  ASSERT_TRUE(keyboard.pressKeysym(0xfe51));  // dead_acute
  QTest::qWait(kSettleMs);
  server.kill();
  ASSERT_TRUE(waitUntil([&] { return !aliceClient->session.LoggedIn; })) << "the client did not see the drop";
  type(QStringLiteral("e2"));
  ASSERT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, QStringLiteral("c1")) != nullptr; }))
      << "no box shows what was typed for the join";
  EXPECT_NE(boxSaying(boxes, kNotSent, QStringLiteral("c1e2")), nullptr) << "the box lost the keys typed on";
  EXPECT_EQ(boxSaying(boxes, kNotSent, QStringLiteral("\u00e9")), nullptr) << "the dead key marked a letter";
  type(QStringLiteral("e3"));
  EXPECT_TRUE(waitUntil([&] { return console->input()->text().endsWith(QStringLiteral("e3")); }))
      << console->input()->text().toStdString();
  EXPECT_FALSE(console->input()->text().contains(QChar(0xe9))) << console->input()->text().toStdString();
}
