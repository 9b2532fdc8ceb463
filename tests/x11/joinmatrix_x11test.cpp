// Where the keys go that the member types for a join, for every way of
// asking for a place and every kind of answer, each with one thing the
// member does while the join waits; across a way's answers, every such
// thing once. Keys are pressed through the X server, the words checked in
// the stand-in's frame log and in the boxes on screen.

#include "x11/keysdesk.h"

#include <optional>

namespace {

enum class Way {
  RoomListDoubleClick,
  RoomListJoin,
  RoomListEnter,
  TableListDoubleClick,
  TableListJoin,
  TableListEnter,
  SlashJoinInARoom,
  SlashJoinInTheConsole,
  RoomPrompt,
  TablePrompt,
  RoomLink,
  RoomInvitation,
  TableInvitation,
  RoomPassword,
  TablePassword,
  NewRoomForm,
  NewTableForm,
};
constexpr int kWays = 17;

enum class Answer {
  AtOnce,
  After1500,
  After6000,
  AfterTheHoldGaveUp,  // the member was told, then the place opens
  Refused,
  RefusedAfter1500,
  Never,
  Twice,
};
constexpr int kAnswers = 8;

enum class Meanwhile {
  TypesOn,             // only in the window asked from
  ClicksConversation,  // then types in the conversation with Bob
  ClicksRoom,          // then types in the Lobby
  ClicksConsole,       // then types a command in the console
  AltTab,              // then types in whichever window Alt+Tab gave the keyboard
  AsksASecondPlace,    // a /join in the console, then types for it
  DeadKeys,            // types for the place with dead keys
  KeptBack,            // the room window is on another desktop: the place opens without the keyboard
};
constexpr int kMeanwhiles = 8;

const char *const kWayNames[kWays] = {
    "RoomListDoubleClick", "RoomListJoin",   "RoomListEnter",    "TableListDoubleClick",
    "TableListJoin",       "TableListEnter", "SlashJoinInARoom", "SlashJoinInTheConsole",
    "RoomPrompt",          "TablePrompt",    "RoomLink",         "RoomInvitation",
    "TableInvitation",     "RoomPassword",   "TablePassword",    "NewRoomForm",
    "NewTableForm"};
const char *const kAnswerNames[kAnswers] = {"AtOnce",  "After1500",        "After6000", "AfterTheHoldGaveUp",
                                            "Refused", "RefusedAfter1500", "Never",     "Twice"};
const char *const kMeanwhileNames[kMeanwhiles] = {
    "TypesOn", "ClicksConversation", "ClicksRoom", "ClicksConsole",
    "AltTab",  "AsksASecondPlace",   "DeadKeys",   "KeptBack"};

bool isTable(Way way) {
  switch (way) {
    case Way::TableListDoubleClick:
    case Way::TableListJoin:
    case Way::TableListEnter:
    case Way::TablePrompt:
    case Way::TableInvitation:
    case Way::TablePassword:
    case Way::NewTableForm:
      return true;
    default:
      return false;
  }
}

// What cannot happen on a way: turning to the window asked from is no
// turn, and a place opened in a window of its own, or in the window asked
// from, is never kept back from the keyboard that window has.
bool possible(Way way, Meanwhile meanwhile) {
  if (meanwhile == Meanwhile::ClicksConversation) return way != Way::RoomLink;
  if (meanwhile == Meanwhile::ClicksConsole) return way != Way::SlashJoinInTheConsole;
  if (meanwhile == Meanwhile::KeptBack) return !isTable(way) && way != Way::SlashJoinInARoom;
  return true;
}

struct Cell {
  Way way;
  Answer answer;
  Meanwhile meanwhile;
};

bool refused(Answer answer) {
  return answer == Answer::Refused || answer == Answer::RefusedAfter1500;
}
// The answer lets the member in while the join still waits for it.
bool opensInTime(Answer answer) {
  return answer == Answer::AtOnce || answer == Answer::After1500 || answer == Answer::After6000 ||
         answer == Answer::Twice;
}
// Each way with each answer once, and with each thing the member may do
// meanwhile once: what turns the member away goes with an answer she waits
// for, turned a step further on each way; typing on, dead keys and a place
// kept back go with the answers that come at once, a place kept back with
// one that opens it. What cannot happen on a way leaves its answer with the
// member typing on.
std::vector<Cell> everyCell() {
  const Answer waited[] = {Answer::After1500, Answer::After6000, Answer::AfterTheHoldGaveUp,
                           Answer::RefusedAfter1500, Answer::Never};
  const Meanwhile turns[] = {Meanwhile::ClicksConversation, Meanwhile::ClicksRoom, Meanwhile::ClicksConsole,
                             Meanwhile::AltTab, Meanwhile::AsksASecondPlace};
  const Answer quick[] = {Answer::AtOnce, Answer::Refused, Answer::Twice};
  const Meanwhile stays[] = {Meanwhile::TypesOn, Meanwhile::DeadKeys, Meanwhile::KeptBack};
  std::vector<Cell> cells;
  for (int w = 0; w < kWays; ++w) {
    const auto way = static_cast<Way>(w);
    const auto add = [&](Answer answer, Meanwhile meanwhile) {
      cells.push_back({way, answer, possible(way, meanwhile) ? meanwhile : Meanwhile::TypesOn});
    };
    for (int i = 0; i < 5; ++i) add(waited[i], turns[(i + w) % 5]);
    Meanwhile acts[3];
    for (int i = 0; i < 3; ++i) acts[i] = stays[(i + w) % 3];
    if (acts[1] == Meanwhile::KeptBack) std::swap(acts[1], acts[0]);
    for (int i = 0; i < 3; ++i) add(quick[i], acts[i]);
  }
  return cells;
}

std::string cellName(const ::testing::TestParamInfo<Cell> &info) {
  return std::string(kWayNames[static_cast<int>(info.param.way)]) + '_' +
         kAnswerNames[static_cast<int>(info.param.answer)] + '_' +
         kMeanwhileNames[static_cast<int>(info.param.meanwhile)];
}

int answerAfterMs(Answer answer) {
  switch (answer) {
    case Answer::After1500:
    case Answer::RefusedAfter1500:
      return 1500;
    case Answer::After6000:
      return 6000;
    default:
      return 0;
  }
}

}  // namespace

class JoinMatrix : public KeysForAJoinTurning, public ::testing::WithParamInterface<Cell> {
 protected:
  // Alice's joins of these are never answered.
  static void SetUpTestSuite() {
    s_serverArguments = {QStringLiteral("--log"), QStringLiteral("--unanswered"),
                         QStringLiteral("Alice:Quietroom"), QStringLiteral("--unanswered"),
                         QStringLiteral("Alice:Quiettable")};
  }
  static void TearDownTestSuite() { s_serverArguments = {QStringLiteral("--log")}; }

  // The place a row asks for: one that lets the member in, one that
  // refuses her, or one whose join the server never answers.
  static QString placeFor(Way way, Answer answer) {
    if (answer == Answer::Never)
      return isTable(way) ? QStringLiteral("Quiettable") : QStringLiteral("Quietroom");
    const bool refuse = refused(answer);
    switch (way) {
      case Way::RoomListDoubleClick:
      case Way::RoomListJoin:
      case Way::RoomListEnter:
        return refuse ? QStringLiteral("Banroom") : QStringLiteral("Poker Talk");
      case Way::TableListDoubleClick:
      case Way::TableListJoin:
      case Way::TableListEnter:
        return refuse ? QStringLiteral("Gonetable") : QStringLiteral("BotTable");
      case Way::SlashJoinInARoom:
      case Way::SlashJoinInTheConsole:
      case Way::RoomPrompt:
      case Way::RoomLink:
        return refuse ? QStringLiteral("Banroom") : QStringLiteral("Newroom");
      case Way::TablePrompt:
        return refuse ? QStringLiteral("Notable") : QStringLiteral("PromptTable");
      case Way::RoomInvitation:
        return refuse ? QStringLiteral("Banlater") : QStringLiteral("Bobsroom");
      case Way::TableInvitation:
        return refuse ? QStringLiteral("Gonetable") : QStringLiteral("InviteTable");
      case Way::RoomPassword:
        return QStringLiteral("Hushroom");
      case Way::TablePassword:
        return QStringLiteral("LockTable");
      case Way::NewRoomForm:
        return refuse ? QStringLiteral("Hushroom") : QStringLiteral("Maderoom");
      case Way::NewTableForm:
        return refuse ? QStringLiteral("BotTable") : QStringLiteral("Made Table");
    }
    return {};
  }

  // Bob opens the place a way that asks from a list or an invitation needs,
  // when the server would not answer Alice's join of it.
  void bobOpensTheQuietPlace(Way way, const QString &place) {
    switch (way) {
      case Way::RoomListDoubleClick:
      case Way::RoomListJoin:
      case Way::RoomListEnter:
        bob->send(out::RoomJoin(place));
        break;
      case Way::RoomPassword:
        bob->send(out::RoomCreate(place, QStringLiteral("hush"), QStringLiteral("quiet")));
        break;
      case Way::TableListDoubleClick:
      case Way::TableListJoin:
      case Way::TableListEnter:
      case Way::TableInvitation:
        bob->send(out::TableCreate(place, QString(), QStringLiteral("quiet")));
        break;
      case Way::TablePassword:
        bob->send(out::TableCreate(place, QStringLiteral("lock"), QStringLiteral("quiet")));
        break;
      default:
        return;
    }
    ASSERT_TRUE(waitUntil([&] {
      return server.output().contains((isTable(way) ? "TableOpened " : "RoomJoined ") + place.toLatin1());
    })) << server.output().toStdString();
  }

  // Bob's table `name` opened, with him alone at it.
  void bobsTable(const QString &name) {
    bob->send(out::TableCreate(name, QString(), QStringLiteral("soon gone")));
    ASSERT_TRUE(waitUntil([&] { return server.output().contains("TableOpened " + name.toLatin1()); }))
        << server.output().toStdString();
  }
  // Bob leaves his table `name`, which closes with no one at it.
  void bobLeaves(const QString &name) {
    bob->send(out::TableLeave(name));
    ASSERT_TRUE(waitUntil([&] { return server.output().contains("TableLeave " + name.toLatin1()); }))
        << server.output().toStdString();
  }

  // Up to the member's last act before the one that asks, the server
  // still answering.
  void ready(Way way, const QString &place, Answer answer) {
    ChatRoom *room = aliceClient->room();
    const bool refuse = refused(answer);
    if (answer == Answer::Never) {
      ASSERT_NO_FATAL_FAILURE(bobOpensTheQuietPlace(way, place));
    }
    switch (way) {
      case Way::RoomListDoubleClick:
      case Way::RoomListJoin:
        ASSERT_TRUE(clickedInto(main));
        ASSERT_TRUE(openList(false, place)) << "the list did not come up in use";
        return;
      case Way::RoomListEnter:
      case Way::TableListEnter: {
        const bool tables = way == Way::TableListEnter;
        if (tables && refuse) {
          ASSERT_NO_FATAL_FAILURE(bobsTable(place));
        }
        ASSERT_TRUE(clickedInto(main));
        ListDialog *shown = openList(tables, place);
        ASSERT_TRUE(shown) << "the list did not come up in use";
        shown->list()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return shown->list()->hasFocus(); }))
            << "the rows did not take the keyboard";
        if (tables && refuse) {
          ASSERT_NO_FATAL_FAILURE(bobLeaves(place));
        }
        return;
      }
      case Way::TableListDoubleClick:
      case Way::TableListJoin:
        if (refuse) {
          ASSERT_NO_FATAL_FAILURE(bobsTable(place));
        }
        ASSERT_TRUE(clickedInto(main));
        ASSERT_TRUE(openList(true, place)) << "the list did not come up in use";
        if (refuse) {
          ASSERT_NO_FATAL_FAILURE(bobLeaves(place));
        }
        return;
      case Way::SlashJoinInARoom:
        // Asked from a second room, so that the Lobby is another room to turn to.
        aliceClient->windows->JoinRoom(QStringLiteral("Help Desk"), RoomDirectory::JoinAsk::RoomLink);
        ASSERT_TRUE(aliceClient->hasUsers(QStringLiteral("Help Desk"), {"Alice"}));
        ASSERT_TRUE(clickedInto(room));
        room->selectTab(*room->tabs().find(QStringLiteral("Help Desk")));
        ASSERT_NO_FATAL_FAILURE(clickInto(room->input(room->selectedRoomIndex())));
        type(QStringLiteral("/join ") + place);
        return;
      case Way::SlashJoinInTheConsole:
        ASSERT_NO_FATAL_FAILURE(fromConsole(QStringLiteral("join ") + place));
        return;
      case Way::RoomPrompt:
        ASSERT_NO_FATAL_FAILURE(intoPrompt(QStringLiteral("joinroom"), place));
        return;
      case Way::TablePrompt:
        ASSERT_NO_FATAL_FAILURE(intoPrompt(QStringLiteral("jointable"), place));
        return;
      case Way::RoomLink:
        ASSERT_TRUE(clickedInto(pm));
        return;
      case Way::RoomInvitation:
        ASSERT_TRUE(invitedTo(place));
        if (refuse) {
          // Banned after the invitation came.
          bob->send(out::RoomSay(place, QStringLiteral("/chanban Alice:test")));
          ASSERT_TRUE(waitUntil(
              [&] { return server.output().contains("RoomSay " + place.toLatin1() + ":/chanban Alice"); }));
        }
        return;
      case Way::TableInvitation:
        if (refuse) {
          ASSERT_NO_FATAL_FAILURE(bobsTable(place));
        }
        ASSERT_TRUE(invitedToTable(place));
        // Closed after the invitation came.
        if (refuse) {
          ASSERT_NO_FATAL_FAILURE(bobLeaves(place));
        }
        return;
      case Way::RoomPassword:
      case Way::TablePassword:
        ASSERT_NO_FATAL_FAILURE(fromList(way == Way::TablePassword, place, Pick::JoinButton));
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<ChatPassword *>(focused()) != nullptr; }))
            << "no password prompt in use";
        type(refuse                      ? QStringLiteral("nope")
             : way == Way::TablePassword ? QStringLiteral("lock")
                                         : QStringLiteral("hush"));
        return;
      case Way::NewRoomForm:
        ASSERT_NO_FATAL_FAILURE(newRoomForm(place));
        return;
      case Way::NewTableForm: {
        ASSERT_TRUE(clickedInto(main));
        ListDialog *shown = openList(true, QStringLiteral("BotTable"));
        ASSERT_TRUE(shown) << "the list did not come up in use";
        QTest::mouseClick(shown->button(QStringLiteral("XPButton3")), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(nameNewPlace(place));
        return;
      }
    }
  }

  // The act that asks for `place`.
  void ask(Way way, const QString &place) {
    switch (way) {
      case Way::RoomListDoubleClick:
      case Way::TableListDoubleClick:
        doubleClick(loadedList(way == Way::TableListDoubleClick), place);
        return;
      case Way::RoomListJoin:
      case Way::TableListJoin:
        QTest::mouseClick(loadedList(way == Way::TableListJoin)->button(QStringLiteral("XPButton4")),
                          Qt::LeftButton);
        return;
      case Way::RoomLink:
        Q_EMIT pm->view(pm->selectedSlot())->linkClicked(ViewLink{{}, QStringLiteral("tav://") + place});
        return;
      case Way::RoomInvitation:
        accept(aliceClient->windows->loadedInvitation(place));
        return;
      case Way::TableInvitation:
        accept(aliceClient->windows->tableLobby()->loadedInvitations().value(0));
        return;
      case Way::NewRoomForm:
      case Way::NewTableForm:
        pressCreate();
        return;
      default:
        type(QStringLiteral("\n"));
        return;
    }
  }

  // The frame by which the server lets the member in.
  static QString answerFrame(Way way, const QString &place) {
    return (isTable(way) ? QStringLiteral("TableOpened ") : QStringLiteral("RoomJoined ")) + place;
  }
  void answerAgain(Way way, const QString &place) {
    const QByteArray answer = lastFrameSent(server.output(), answerFrame(way, place));
    ASSERT_FALSE(answer.isEmpty()) << server.output().toStdString();
    if (isTable(way))
      aliceClient->net->dispatcher.DispatchServerPacket(7, 1, answer);
    else
      aliceClient->net->dispatcher.DispatchServerPacket(2, 4, answer);
  }

  // Where words typed in `window` are heard, if it sends what is typed
  // in it: its line said there.
  QStringList heardFromWindow(QWidget *window, const QString &words, const QString &roomTab) {
    if (window == pm) return heardFrom(Turn::ClickConversation, words);
    if (window == console) return heardFrom(Turn::ClickConsole, words);
    if (window == aliceClient->room())
      return saidAt(server.output(), QStringLiteral("RoomSay"), roomTab).filter(words);
    return {};
  }
};

// The member asks for a place and types a line for it at once; meanwhile
// she does one more thing. The line goes to the place when the answer lets
// her in while the join waits, else to a box that shows it unsent and
// nowhere else; a line typed in a window she turned to goes there, once;
// a place answered after she was told, or answered twice, takes no key.
TEST_P(JoinMatrix, KeysGoWhereTheyWereTypedOrNowhere) {
  const Cell cell = GetParam();
  RoomMember &alice = *aliceClient;
  ChatRoom *room = alice.room();
  BoxTrap boxes;
  const bool refuse = refused(cell.answer);
  const QString place = placeFor(cell.way, cell.answer);
  const Landing landing{isTable(cell.way) ? QStringLiteral("TableSay") : QStringLiteral("RoomSay"), place};
  std::optional<xdesktop::EuropeanLayout> layout;
  QString held = QStringLiteral("typed-for-the-place");
  if (cell.meanwhile == Meanwhile::DeadKeys) {
    layout.emplace(keyboard);
    ASSERT_TRUE(layout->ok()) << "the keyboard layout could not be set";
    held = QStringLiteral("café-olá-à-la-fête");
  }
  const QString mine = QStringLiteral("typed-where-turned");
  const QString second = QStringLiteral("typed-for-the-second");
  const QString secondPlace = QStringLiteral("Secondroom");
  if (cell.meanwhile == Meanwhile::KeptBack) {
    xdesktop::toDesktop(room, 1);
    ASSERT_TRUE(waitUntil([&] { return !xdesktop::onScreen(room); })) << "the room window stayed on screen";
  }

  ASSERT_NO_FATAL_FAILURE(ready(cell.way, place, cell.answer));
  const bool holdTheServer = cell.answer == Answer::After1500 || cell.answer == Answer::After6000 ||
                             cell.answer == Answer::AfterTheHoldGaveUp ||
                             cell.answer == Answer::RefusedAfter1500;
  if (holdTheServer) server.pause();
  QElapsedTimer since;
  since.start();
  ask(cell.way, place);
  if (cell.meanwhile == Meanwhile::DeadKeys)
    ASSERT_TRUE(keyboard.typeAccented(held + u'\n', kKeyMs));
  else
    type(held + u'\n');

  // What the member does meanwhile, and where the window she turned to
  // sends what she types in it.
  QPointer<QWidget> turnedTo;
  QString tabTurnedTo = QStringLiteral("Lobby");
  switch (cell.meanwhile) {
    case Meanwhile::ClicksConversation:
      ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConversation));
      turnedTo = pm;
      break;
    case Meanwhile::ClicksRoom:
      ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickRoom));
      turnedTo = room;
      break;
    case Meanwhile::ClicksConsole:
      ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConsole));
      turnedTo = console;
      break;
    case Meanwhile::AltTab: {
      // An answer that comes at once has settled first: the window asked
      // from may be going as Alt+Tab picks it.
      if (cell.answer == Answer::AtOnce || cell.answer == Answer::Twice) {
        ASSERT_TRUE(waitUntil([&] { return saidThere(landing).contains(held); }))
            << server.output().toStdString();
      } else if (cell.answer == Answer::Refused) {
        ASSERT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, held) != nullptr; }));
      }
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      QWidget *before = focused();
      // A box that takes no keyboard may come first in the window
      // manager's turn: the member presses Alt+Tab again.
      const auto turned = [&] { return focused() && focused() != before && focused()->isActiveWindow(); };
      // Again only once this one is done: a press the window manager takes
      // late would pick yet another window, a box the refusal brings among them.
      for (int tries = 0; tries < 4 && !turned(); ++tries) {
        ASSERT_TRUE(keyboard.altTab());
        ASSERT_TRUE(xdesktop::syncWithWindowManager());
        waitUntil([&] { return turned() || (focused() && focused() != before); }, 10000);
      }
      ASSERT_TRUE(turned()) << "Alt+Tab gave the keyboard to no other window of the program: X focus "
                            << keyboard.focus() << ", before "
                            << (before ? before->objectName().toStdString() : std::string("none")) << ", now "
                            << (focused() ? focused()->objectName().toStdString() : std::string("none"));
      turnedTo = focused();
      if (turnedTo == room) tabTurnedTo = room->tabs().selectedTab()->caption;
      break;
    }
    case Meanwhile::AsksASecondPlace:
      // From another window than the one asked from: keys that reach that
      // one are the first place's.
      if (cell.way == Way::SlashJoinInTheConsole) {
        ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickRoom));
        type(QStringLiteral("/join ") + secondPlace + u'\n');
      } else {
        ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConsole));
        type(QStringLiteral("join ") + secondPlace + u'\n');
      }
      type(second + u'\n');
      break;
    default:
      break;
  }
  const bool sends = turnedTo == pm || turnedTo == room || turnedTo == console;
  if (turnedTo) type(sends ? mine + u'\n' : mine);

  // The answer.
  if (const int ms = answerAfterMs(cell.answer); ms > 0)
    QTest::qWait(qMax(0, ms - static_cast<int>(since.elapsed())));
  // On a loaded machine the member's acts may outlast the join's wait
  // (10 s): an answer that late is given up, and the box has the keys.
  const bool answeredLate = since.elapsed() >= 9000;
  if (cell.answer == Answer::AfterTheHoldGaveUp || cell.answer == Answer::Never) {
    EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, held) != nullptr; }, 30000))
        << "no box told the member";
    if (cell.meanwhile == Meanwhile::AsksASecondPlace && cell.answer == Answer::AfterTheHoldGaveUp) {
      EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, second) != nullptr; }, 30000))
          << "no box told the member of the second place";
    }
  }
  if (holdTheServer) server.resume();

  // Where the words typed for the place went.
  if (opensInTime(cell.answer)) {
    EXPECT_TRUE(waitUntil(
        [&] {
          return saidThere(landing).contains(held) || (answeredLate && boxSaying(boxes, kNotSent, held));
        },
        kLandingMs))
        << held.toStdString() << " was not said at " << place.toStdString() << "\n"
        << server.output().toStdString();
  } else if (refuse) {
    EXPECT_TRUE(waitUntil([&] { return boxSaying(boxes, kNotSent, held) != nullptr; }, kLandingMs))
        << "no box shows " << held.toStdString() << " unsent\n"
        << server.output().toStdString();
    expectUnsentInSight(boxes, held);
  } else if (cell.answer == Answer::AfterTheHoldGaveUp) {
    EXPECT_TRUE(waitUntil(
        [&] {
          return isTable(cell.way) ? alice.windows->tableLobby()->IsAtTable(place)
                                   : alice.users(place).contains(QStringLiteral("Alice"));
        },
        kLandingMs))
        << "the late answer did not let her in\n"
        << server.output().toStdString();
  }
  if (cell.answer == Answer::Twice) {
    ASSERT_TRUE(waitUntil([&] { return saidThere(landing).contains(held); }, kLandingMs));
    ASSERT_NO_FATAL_FAILURE(answerAgain(cell.way, place));
  }
  QTest::qWait(kSettleMs);
  if (opensInTime(cell.answer) && !answeredLate) {
    EXPECT_EQ(saidThere(landing).join(u'|').toStdString(), held.toStdString());
    EXPECT_EQ(boxSaying(boxes, kNotSent, held), nullptr) << "said and shown unsent";
  } else if (!opensInTime(cell.answer)) {
    EXPECT_FALSE(heardAnywhere(server.output(), held)) << server.output().toStdString();
  }

  // Where the words typed in the window turned to went.
  if (turnedTo) {
    if (sends) {
      EXPECT_TRUE(
          waitUntil([&] { return heardFromWindow(turnedTo, mine, tabTurnedTo).size() == 1; }, kLandingMs))
          << mine.toStdString() << " did not go where it was typed\n"
          << server.output().toStdString();
    }
    EXPECT_EQ(heardIn(server.output(), mine), sends ? 1 : 0) << "heard elsewhere too\n"
                                                             << server.output().toStdString();
    EXPECT_EQ(boxSaying(boxes, kNotSent, mine), nullptr) << "the box took the words typed elsewhere";
    if (cell.answer != Answer::AtOnce && cell.answer != Answer::Twice && turnedTo->isVisible()) {
      EXPECT_EQ(focused(), turnedTo.data()) << "the place took the keyboard from the window turned to";
    }
  }
  if (cell.meanwhile == Meanwhile::AsksASecondPlace) {
    if (cell.answer == Answer::AfterTheHoldGaveUp) {
      EXPECT_FALSE(heardAnywhere(server.output(), second));
    } else {
      EXPECT_TRUE(waitUntil(
          [&] { return saidAt(server.output(), QStringLiteral("RoomSay"), secondPlace).contains(second); },
          kLandingMs))
          << server.output().toStdString();
      EXPECT_EQ(heardIn(server.output(), second), 1) << server.output().toStdString();
    }
  }
  if (cell.meanwhile == Meanwhile::KeptBack && !refuse && cell.answer != Answer::Never) {
    if (focused() == room) {
      GTEST_SKIP() << "the window manager gave the room the keyboard";
    }
    // A click into the conversation, even when it is the window asked from.
    ASSERT_NO_FATAL_FAILURE(turnTo(Turn::ClickConversation));
    type(mine + u'\n');
    EXPECT_TRUE(waitUntil([&] { return heardFrom(Turn::ClickConversation, mine).size() == 1; }, kLandingMs))
        << server.output().toStdString();
    QTest::qWait(kSettleMs);
    EXPECT_EQ(heardIn(server.output(), mine), 1) << server.output().toStdString();
  }
  if (cell.meanwhile == Meanwhile::KeptBack) xdesktop::toDesktop(room, 0);
  xdesktop::snapshot(QString::fromStdString(cellName({cell, 0})));
}

INSTANTIATE_TEST_SUITE_P(EveryWayAndAnswer, JoinMatrix, ::testing::ValuesIn(everyCell()), cellName);
