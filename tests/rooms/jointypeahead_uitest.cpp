// The keys the member types for a join until its place opens. Keys come
// through the window system, as a keyboard's do, to the window in use.

#include "rooms/windows/jointypeahead.h"
#include "support/scaledclock.h"
#include "support/testhelpers.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Box {
  QString title;
  QString text;
};

class TypeAhead : public ::testing::Test {
 protected:
  TypeAhead() {
    keys.setShowUnsent([this](const QString &title, const QString &text) { boxes.append({title, text}); });
    inUse.show();
    inUse.activateWindow();
    inUse.setFocus();
    QObject::connect(&place, &QLineEdit::returnPressed, [this] {
      said << place.text();
      place.clear();
    });
    QObject::connect(&inUse, &QLineEdit::returnPressed, [this] {
      saidInUse << inUse.text();
      inUse.clear();
    });
  }
  // `text` typed into the window in use: "\n" is Enter, "\b" Backspace.
  void type(const QString &text) {
    for (QChar c : text) {
      if (c == u'\n')
        QTest::keyClick(inUse.windowHandle(), Qt::Key_Return);
      else if (c == u'\b')
        QTest::keyClick(inUse.windowHandle(), Qt::Key_Backspace);
      else
        QTest::keyClick(inUse.windowHandle(), c.toLatin1());
    }
  }
  // Longer than the pause that ends the member's burst.
  static void pause() { QTest::qWait(Clock::interval(3000)); }

  ScaledClock clock{0.02};
  JoinTypeAhead keys;
  QLineEdit inUse;  // the window the member types in
  QLineEdit place;  // the input line of the place asked for
  QStringList said, saidInUse;
  QList<Box> boxes;
};

// Refused while the member types: nothing typed for the place is sent or
// left anywhere, Enter included, also what the burst types on after the
// refusal; one box shows every line as the keys edited it. The keys after
// the burst are the window's again.
TEST_F(TypeAhead, ARefusedJoinSendsNothingAndShowsTheWholeBurst) {
  keys.hold(JoinPlace::Room, QStringLiteral("Banroom"));
  type(QStringLiteral("helo\blo\nand "));
  keys.miss(JoinTypeAhead::Miss::Refused);
  type(QStringLiteral("more\n"));
  EXPECT_TRUE(boxes.isEmpty()) << "the box came while the member still typed";
  pause();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].title.toStdString(), "Error: Not Sent..");
  EXPECT_TRUE(
      boxes[0].text.startsWith(QStringLiteral("The server did not let you into the channel Banroom.")))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral(":\n\nhello\nand more"))) << boxes[0].text.toStdString();
  EXPECT_TRUE(saidInUse.isEmpty());
  EXPECT_EQ(inUse.text(), QString());

  type(QStringLiteral("next\n"));
  EXPECT_EQ(saidInUse, QStringList{"next"});
  EXPECT_FALSE(keys.holding());
}

// Each way a join ends without its place, with what its box says.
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
    keys.hold(c.place, QStringLiteral("Den"));
    type(QStringLiteral("hi\n"));
    keys.miss(c.why);
    QTest::mousePress(inUse.windowHandle(), Qt::LeftButton);
    QTest::mouseRelease(inUse.windowHandle(), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1) << c.says;
    EXPECT_TRUE(boxes[0].text.startsWith(QLatin1String(c.says))) << boxes[0].text.toStdString();
    EXPECT_TRUE(saidInUse.isEmpty());
  }
}

// No answer in time is a miss too; one that comes in time, however late,
// gets every key, and a join asked anew takes the keys from there on.
TEST_F(TypeAhead, TheAnswerInTimeGetsTheKeysAndNoAnswerIsAMiss) {
  keys.hold(JoinPlace::Room, QStringLiteral("Slow"));
  type(QStringLiteral("late\n"));
  QTest::qWait(Clock::interval(5000));
  keys.open(JoinPlace::Room, QStringLiteral("SLOW"), &place);
  EXPECT_EQ(said, QStringList{"late"});
  EXPECT_TRUE(boxes.isEmpty());

  keys.hold(JoinPlace::Room, QStringLiteral("Never"));
  type(QStringLiteral("lost\n"));
  ASSERT_TRUE(waitUntil([&] { return !boxes.isEmpty(); }));
  EXPECT_TRUE(
      boxes[0].text.startsWith(QStringLiteral("The server did not answer your join of the channel Never")));
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nlost")));
  keys.open(JoinPlace::Room, QStringLiteral("Never"), &place);
  EXPECT_EQ(said, QStringList{"late"}) << "the keys went with the box";

  // A miss whose burst is cut short by a new join: its box comes at once.
  boxes.clear();
  keys.hold(JoinPlace::Table, QStringLiteral("First"));
  type(QStringLiteral("one\n"));
  keys.miss(JoinTypeAhead::Miss::Refused);
  keys.hold(JoinPlace::Table, QStringLiteral("Second"));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\none")));
  type(QStringLiteral("two\n"));
  keys.miss(JoinTypeAhead::Miss::Refused, JoinPlace::Room, QStringLiteral("Second"));
  keys.open(JoinPlace::Table, QStringLiteral("second"), &place);
  EXPECT_EQ(said, (QStringList{"late", "two"}));
  EXPECT_TRUE(saidInUse.isEmpty());
}

}  // namespace
