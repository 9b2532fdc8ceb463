// The keys the member types for a join until its place opens. Keys come
// through the window system, as a keyboard's do, to the window they are
// typed in.

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/jointypeahead.h"
#include "support/scaledclock.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Box {
  QString title;
  QString text;
};

// A window of one input line, and what Enter said in it.
struct Line : QLineEdit {
  Line() {
    QObject::connect(this, &QLineEdit::returnPressed, [this] {
      said << text();
      clear();
    });
  }
  QStringList said;
};

// Counts the presses of one key that reach a widget.
class KeyCounter : public QObject {
 public:
  KeyCounter(int key, int *count, QObject *parent) : QObject(parent), m_key(key), m_count(count) {}

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == m_key) ++*m_count;
    return false;
  }

 private:
  int m_key;
  int *m_count;
};

class TypeAhead : public ::testing::Test {
 protected:
  TypeAhead() {
    keys.setShowUnsent([this](const QString &title, const QString &text) { boxes.append({title, text}); });
    other.show();
    asked.show();
    use(asked);
  }
  // The member turns to `window`: the window manager activates it.
  static void use(Line &window) {
    window.activateWindow();
    window.setFocus();
    EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
  }
  // `text` typed into `window`: "\n" is Enter, "\b" Backspace.
  static void type(Line &window, const QString &text) {
    for (QChar c : text) {
      if (c == u'\n')
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
      else if (c == u'\b')
        QTest::keyClick(window.windowHandle(), Qt::Key_Backspace);
      else
        QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
  }
  void type(const QString &text) { type(asked, text); }
  // Letters an input method composed (a dead key and its letter), which
  // come to the focused widget rather than as keys.
  static void compose(Line &window, const QString &letters) {
    QInputMethodEvent event;
    event.setCommitString(letters);
    QCoreApplication::sendEvent(&window, &event);
  }
  static void click(Line &window) {
    QTest::mousePress(window.windowHandle(), Qt::LeftButton);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton);
  }
  // Longer than the pause that ends the member's burst.
  static void pause() { QTest::qWait(Clock::interval(3000)); }
  // The server's answer opens `name` into `line`, as the program opens it.
  JoinTypeAhead::Entry open(JoinPlace placeKind, const QString &name, Line &line) {
    const JoinTypeAhead::Entry entry = keys.entry(placeKind, name, JoinTypeAhead::Entry::Quiet);
    keys.entered(placeKind, name, &line);
    return entry;
  }

  ScaledClock clock{0.02};
  JoinRequests requests;
  JoinTypeAhead keys{requests};
  Line asked;  // the window the member asks from and types in
  Line other;  // another window of the program: a conversation
  Line place;  // the input line of the place asked for
  QList<Box> boxes;
};

// Refused while the member types: nothing typed for the place is sent or
// left anywhere, Enter included, also what the burst types on after the
// refusal; one box shows every line as the keys edited it. The keys after
// the burst are the window's again. A notice that names another place ends
// nothing.
TEST_F(TypeAhead, ARefusedJoinSendsNothingAndShowsTheWholeBurst) {
  requests.asked(QStringLiteral("Banroom"));
  type(QStringLiteral("helo\blo\nand "));
  EXPECT_FALSE(keys.refusedBy(QStringLiteral("Bob is not online.")));
  EXPECT_TRUE(keys.refusedBy(QStringLiteral("You are banned from the channel Banroom.")));
  type(QStringLiteral("more\n"));
  EXPECT_TRUE(boxes.isEmpty()) << "the box came while the member still typed";
  pause();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].title.toStdString(), "Error: Not Sent..");
  EXPECT_TRUE(
      boxes[0].text.startsWith(QStringLiteral("The server did not let you into the channel Banroom.")))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral(":\n\nhello\nand more"))) << boxes[0].text.toStdString();
  EXPECT_TRUE(asked.said.isEmpty());
  EXPECT_EQ(asked.text(), QString());

  type(QStringLiteral("next\n"));
  EXPECT_EQ(asked.said, QStringList{"next"});
  EXPECT_FALSE(keys.holding());
}

// Each way a join ends without its place, with what its box says: what the
// member types on for the place after it goes into the box too, until the
// burst ends with a click, the link's end as a refusal.
TEST_F(TypeAhead, EveryMissSaysWhyAndAClickEndsTheBurst) {
  const struct {
    JoinTypeAhead::Miss why;
    JoinPlace place;
    const char *says;
  } cases[] = {
      {JoinTypeAhead::Miss::LinkLost, JoinPlace::Table,
       "The connection to the server ended before you were in the table Den."},
      {JoinTypeAhead::Miss::CannotOpen, JoinPlace::Room,
       "The channel Den could not be opened: too many are open."},
  };
  for (const auto &c : cases) {
    boxes.clear();
    requests.ask(c.place, QStringLiteral("Den"));
    type(QStringLiteral("hi\n"));
    if (c.why == JoinTypeAhead::Miss::LinkLost)
      keys.linkLost();
    else
      keys.missed(c.place, QStringLiteral("den"), c.why);
    type(QStringLiteral("more"));
    EXPECT_TRUE(boxes.isEmpty()) << "the box came while the member still typed";
    click(asked);
    ASSERT_EQ(boxes.size(), 1) << c.says;
    EXPECT_TRUE(boxes[0].text.startsWith(QLatin1String(c.says))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nhi\nmore"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(asked.said.isEmpty());
    EXPECT_EQ(asked.text(), QString());
  }
}

// An answer in time, however late, gets every key and comes forward; no
// answer in time is a miss, and the answer after it opens quietly and sends
// nothing. A second join ends the first's hold: each place gets only the
// keys typed for it.
TEST_F(TypeAhead, EachAnswerGetsTheKeysTypedForItsJoinOnly) {
  requests.asked(QStringLiteral("Slow"));
  type(QStringLiteral("late\n"));
  QTest::qWait(Clock::interval(5000));
  EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("SLOW"), place), JoinTypeAhead::Entry::Forward);
  EXPECT_EQ(place.said, QStringList{"late"});
  EXPECT_TRUE(boxes.isEmpty());

  use(asked);
  requests.asked(QStringLiteral("Never"));
  type(QStringLiteral("lost\n"));
  ASSERT_TRUE(waitUntil([&] { return !boxes.isEmpty(); }));
  EXPECT_TRUE(
      boxes[0].text.startsWith(QStringLiteral("The server did not answer your join of the channel Never")));
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nlost")));
  EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("Never"), place), JoinTypeAhead::Entry::Quiet);
  EXPECT_EQ(place.said, QStringList{"late"}) << "the keys went with the box";

  boxes.clear();
  Line first, second;
  requests.askedTable(QStringLiteral("First"));
  type(QStringLiteral("one\n"));
  requests.askedTable(QStringLiteral("Second"));
  type(QStringLiteral("two\n"));
  // The second's answer first, then the first's.
  EXPECT_EQ(open(JoinPlace::Table, QStringLiteral("second"), second), JoinTypeAhead::Entry::Forward);
  EXPECT_EQ(open(JoinPlace::Table, QStringLiteral("first"), first), JoinTypeAhead::Entry::Quiet);
  EXPECT_EQ(first.said, QStringList{"one"});
  EXPECT_EQ(second.said, QStringList{"two"});
  EXPECT_TRUE(asked.said.isEmpty());
  EXPECT_TRUE(boxes.isEmpty());

  // A refusal of the first after the second was asked: its box holds its
  // own keys only, at once.
  requests.asked(QStringLiteral("Third"));
  type(QStringLiteral("three\n"));
  requests.asked(QStringLiteral("Fourth"));
  type(QStringLiteral("four\n"));
  EXPECT_TRUE(keys.refusedBy(QStringLiteral("You are banned from the channel Third.")));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nthree"))) << boxes[0].text.toStdString();
  EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("Fourth"), place), JoinTypeAhead::Entry::Forward);
  EXPECT_EQ(place.said, (QStringList{"late", "four"}));
}

// The member turns to another window while a join waits, by a click or by
// the window manager's activation: the keys typed there stay there, and
// the place gets what was held when its answer comes, which opens it
// without the keyboard. A late refusal takes nothing of that window's.
TEST_F(TypeAhead, KeysTypedInAnotherWindowStayThere) {
  for (const bool byClick : {true, false}) {
    SCOPED_TRACE(byClick ? "a click" : "an activation");
    use(asked);
    place.said.clear();
    other.said.clear();
    boxes.clear();
    requests.asked(QStringLiteral("Room"));
    type(QStringLiteral("for the room"));
    if (byClick)
      click(other);
    else
      use(other);
    type(other, QStringLiteral("for Bob\n"));
    EXPECT_EQ(other.said, QStringList{"for Bob"});
    EXPECT_FALSE(keys.holding());
    EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("Room"), place), JoinTypeAhead::Entry::Quiet);
    EXPECT_EQ(place.text(), QStringLiteral("for the room"));
    place.clear();

    use(asked);
    requests.asked(QStringLiteral("Banroom"));
    type(QStringLiteral("held\n"));
    use(other);
    type(other, QStringLiteral("mine\n"));
    EXPECT_TRUE(keys.refusedBy(QStringLiteral("You are banned from the channel Banroom.")));
    type(other, QStringLiteral("still mine\n"));
    EXPECT_EQ(other.said, (QStringList{"for Bob", "mine", "still mine"}));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nheld"))) << boxes[0].text.toStdString();
  }
}

// Letters an input method composes (dead keys: "é" from ´ and e) are held
// in order with the keys around them, for the place and for the box.
TEST_F(TypeAhead, ComposedLettersAreHeldInOrder) {
  requests.asked(QStringLiteral("Café"));
  type(QStringLiteral("caf"));
  compose(asked, QStringLiteral("é"));
  type(QStringLiteral(" ol"));
  compose(asked, QStringLiteral("á"));
  type(QStringLiteral("\n"));
  EXPECT_EQ(asked.text(), QString()) << "a letter reached the window asked from";
  open(JoinPlace::Room, QStringLiteral("Café"), place);
  EXPECT_EQ(place.said, QStringList{"café olá"});

  use(asked);
  requests.asked(QStringLiteral("Banroom"));
  compose(asked, QStringLiteral("à"));
  type(QStringLiteral("\n"));
  EXPECT_TRUE(keys.refusedBy(QStringLiteral("No entry to Banroom.")));
  pause();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nà"))) << boxes[0].text.toStdString();
  EXPECT_TRUE(asked.said.isEmpty());
}

}  // namespace

namespace {

// Escape is the member closing or leaving what is in front: it is never
// held for the place, and the hold ends with it; what was held before is
// still the place's.
TEST_F(TypeAhead, EscapeEndsTheHoldAndActsWhereTyped) {
  int escapes = 0;
  asked.installEventFilter(new KeyCounter(Qt::Key_Escape, &escapes, &asked));
  requests.asked(QStringLiteral("Room"));
  type(QStringLiteral("held"));
  QTest::keyClick(asked.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(escapes, 1) << "Escape was held";
  EXPECT_FALSE(keys.holding());
  type(QStringLiteral("mine"));
  EXPECT_EQ(asked.text(), QStringLiteral("mine"));
  EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("Room"), place), JoinTypeAhead::Entry::Quiet);
  EXPECT_EQ(place.text(), QStringLiteral("held"));
}

// Once the place's window has had the keyboard, the member turning back
// to the window asked from types there again.
TEST_F(TypeAhead, TheWindowAskedFromIsTheMembersOnceThePlaceHadTheKeyboard) {
  place.show();
  use(place);
  use(asked);
  requests.asked(QStringLiteral("Room"));
  type(QStringLiteral("held"));
  EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("Room"), place), JoinTypeAhead::Entry::Forward);
  use(place);
  use(asked);
  type(QStringLiteral("mine"));
  EXPECT_EQ(asked.text(), QStringLiteral("mine"));
  EXPECT_EQ(place.text(), QStringLiteral("held"));
  EXPECT_FALSE(keys.holding());
}

}  // namespace

// The member types a join among the keys held for another ("/join Two"
// while One's answer has not come), as fast as the line allows. The keys
// typed after it are Two's, not One's; typed before the member turned
// away, it takes no keyboard when its own answer comes.
TEST_F(TypeAhead, AJoinTypedAmongTheHeldKeysGetsTheKeysTypedAfterIt) {
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "the member turned away" : "the member typed on");
    const QString one = turned ? QStringLiteral("Three") : QStringLiteral("One");
    const QString two = turned ? QStringLiteral("Four") : QStringLiteral("Two");
    Line first, second;
    // The place's input line asks for a place as /join does.
    QObject::connect(&first, &QLineEdit::returnPressed, [&] {
      if (first.said.last().startsWith(QStringLiteral("/join ")))
        requests.asked(first.said.last().mid(6), &first);
    });
    use(asked);
    requests.asked(one);
    type(QStringLiteral("for-one\n/join ") + two + QStringLiteral("\nfor-two\n"));
    if (turned) {
      use(other);
      type(other, QStringLiteral("mine\n"));
    }
    const JoinTypeAhead::Entry opens = turned ? JoinTypeAhead::Entry::Quiet : JoinTypeAhead::Entry::Forward;
    EXPECT_EQ(open(JoinPlace::Room, one, first), opens);
    EXPECT_EQ(first.said.join(u'|'), QStringLiteral("for-one|/join ") + two);
    EXPECT_EQ(open(JoinPlace::Room, two, second), opens);
    EXPECT_EQ(second.said.join(u'|').toStdString(), "for-two");
    EXPECT_EQ(other.said.join(u'|').toStdString(), turned ? "mine" : "");
    EXPECT_TRUE(boxes.isEmpty());
    other.said.clear();
  }
}

namespace {

// The room list counts before it sends the join it was asked for. The
// member who turned to another window meanwhile keeps his keys there, and
// the join, once sent, neither holds keys again nor brings the room
// forward; what was typed in the list before still goes to the room.
TEST_F(TypeAhead, TheJoinTheListSendsAfterTheMemberTurnedAwayHoldsNoKey) {
  const TempHome home;
  RecordingSender sender;
  ChatJoin::Services services;
  services.sender = &sender;
  services.joins = &requests;
  QPointer<ChatJoin> list = new ChatJoin(services);
  QByteArray payload = cp1252::toWire(QStringLiteral("3\u0001Busy\u0001False\u0001\u0001False")) + '\x02';
  list->FillRoomList(in::RoomListing::parse(payload).value.value());
  list->show();
  list->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return list->isActiveWindow(); }));
  // A count the member can turn away during.
  Clock::setScale(100);
  list->setCurrentRow(list->findRow(QStringLiteral("Busy")));
  list->Join();
  ASSERT_TRUE(list->joining());
  for (QChar c : QStringLiteral("held")) QTest::keyClick(list->windowHandle(), c.toLatin1());
  use(other);
  ASSERT_TRUE(waitUntil([&] { return !list || !list->joining(); }, 20000));
  EXPECT_EQ(sender.sent, QList<OutMessage>{out::RoomJoin(QStringLiteral("Busy"))});
  type(other, QStringLiteral("mine\n"));
  EXPECT_EQ(other.said, QStringList{"mine"});
  EXPECT_FALSE(keys.holding());
  EXPECT_EQ(open(JoinPlace::Room, QStringLiteral("Busy"), place), JoinTypeAhead::Entry::Quiet)
      << "the room took the keyboard from the window the member turned to";
  EXPECT_EQ(place.text(), QStringLiteral("held"));
  delete list.data();
}

// Asked for a room the member is in already, the list stays until the
// room's window has the keyboard, and what the member types in it at once
// goes to the room.
TEST_F(TypeAhead, TheListAskedForARoomOpenAlreadyStaysUntilTheRoomHasTheKeyboard) {
  const TempHome home;
  RecordingSender sender;
  ChatJoin::Services services;
  services.sender = &sender;
  services.joins = &requests;
  services.isInRoom = [](const QString &) { return true; };
  services.showAlreadyInRoom = [this](const QString &) { keys.alreadyOpen(&place); };
  QPointer<ChatJoin> list = new ChatJoin(services);
  QByteArray payload = cp1252::toWire(QStringLiteral("3\u0001Busy\u0001False\u0001\u0001False")) + '\x02';
  list->FillRoomList(in::RoomListing::parse(payload).value.value());
  list->show();
  list->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return list->isActiveWindow(); }));
  list->setCurrentRow(list->findRow(QStringLiteral("Busy")));
  list->Join();
  QCoreApplication::processEvents();
  ASSERT_TRUE(list && list->isVisible()) << "the list went before the room had the keyboard";
  for (QChar c : QStringLiteral("fast")) QTest::keyClick(list->windowHandle(), c.toLatin1());
  EXPECT_EQ(place.text(), QStringLiteral("fast"));
  place.show();
  use(place);
  EXPECT_TRUE(waitUntil([&] { return !list; })) << "the list stayed once the room had the keyboard";
  EXPECT_TRUE(sender.sent.isEmpty());
  delete list.data();
}

}  // namespace
