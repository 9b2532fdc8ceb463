// The hold on the keys after a drop took the window the member typed in:
// no key, shortcut or composed letter acts anywhere, a note says so over
// the window in use, and a click or Escape gives the keys back. Keys come
// through the window system, as a keyboard's do.

#include "foundation/windows/keyboardhold.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The note while it is on screen.
const QWidget *note() {
  for (const QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("keyboardHoldNotice") && w->isVisible()) return w;
  return nullptr;
}

class Hold : public ::testing::Test {
 protected:
  Hold() {
    line.move(200, 300);
    line.resize(300, 24);
    line.show();
    line.activateWindow();
    line.setFocus();
    EXPECT_TRUE(waitUntil([&] { return line.isActiveWindow(); }));
  }
  void type(const QString &text) {
    for (QChar c : text) QTest::keyClick(line.windowHandle(), c.toLatin1());
  }
  void compose(const QString &letters) {
    QInputMethodEvent event;
    event.setCommitString(letters);
    QCoreApplication::sendEvent(&line, &event);
  }

  QLineEdit line;  // the window the keyboard went to after the drop
  KeyboardHold keys;
};

// Held, nothing typed reaches the window, composed letters neither; the
// note stands just above the window in use. Escape acts on nothing but ends
// the hold, and the keys after are the window's.
TEST_F(Hold, NothingTypedActsUntilEscape) {
  keys.hold();
  ASSERT_TRUE(note()) << "nothing says the keys go nowhere";
  const QRect at(line.mapToGlobal(QPoint(0, 0)), line.size());
  EXPECT_TRUE(note()->geometry().adjusted(0, 0, 0, 2).intersects(at.adjusted(0, -2, 0, 0)))
      << "the note is not where the member looks";
  type(QStringLiteral("lost"));
  compose(QStringLiteral("é"));
  EXPECT_EQ(line.text(), QString());
  QTest::keyClick(line.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(keys.held());
  EXPECT_FALSE(note());
  type(QStringLiteral("mine"));
  compose(QStringLiteral("à"));
  EXPECT_EQ(line.text(), QStringLiteral("mineà"));
}

// The note stands against the window in use, over none of it: a box's text
// under its button stays readable. Without room above, it goes below.
TEST_F(Hold, TheNoteCoversNothingOfTheWindowInUse) {
  const QRect area = line.screen()->availableGeometry();
  const struct {
    const char *what;
    int top;
  } rows[] = {{"in the middle of the screen", area.top() + 300}, {"at the top of the screen", area.top()}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    QWidget box;
    auto *text = new QLabel(QStringLiteral("The table closed: the connection to the server was lost."), &box);
    text->setGeometry(10, 10, 260, 40);
    auto *ok = new QLineEdit(&box);  // the focused control, under the text
    ok->setGeometry(10, 70, 100, 24);
    box.setGeometry(area.left() + 100, row.top, 280, 100);
    box.show();
    box.activateWindow();
    ok->setFocus();
    ASSERT_TRUE(waitUntil([&] { return box.isActiveWindow(); }));
    keys.hold();
    ASSERT_TRUE(note());
    EXPECT_FALSE(note()->frameGeometry().intersects(box.frameGeometry()))
        << "the note covers the window at " << note()->frameGeometry().y();
    const QRect at = note()->frameGeometry(), frame = box.frameGeometry();
    EXPECT_TRUE(at.bottom() + 1 == frame.top() || at.top() == frame.bottom() + 1)
        << "the note is not against the window";
    keys.release();
  }
}

// A click into any window of the program ends the hold.
TEST_F(Hold, AClickGivesTheKeysBack) {
  keys.hold();
  type(QStringLiteral("lost"));
  QTest::mouseClick(line.windowHandle(), Qt::LeftButton);
  EXPECT_FALSE(keys.held());
  type(QStringLiteral("mine"));
  EXPECT_EQ(line.text(), QStringLiteral("mine"));
}

// With no window of the program in use, the note stands where the window
// typed in stood; the window that takes the keyboard next gets it.
TEST_F(Hold, WithNoWindowInUseTheNoteStandsWhereTheWindowTypedInWas) {
  auto typedIn = std::make_unique<QLineEdit>();
  typedIn->show();
  typedIn->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return typedIn->isActiveWindow(); }));
  typedIn.reset();
  line.hide();
  ASSERT_TRUE(waitUntil([] { return QApplication::activeWindow() == nullptr; }));
  const QRect stood(600, 400, 300, 200);
  keys.hold(stood);
  ASSERT_TRUE(note());
  EXPECT_TRUE(note()->geometry().adjusted(0, 0, 0, 2).intersects(stood)) << "the note is elsewhere";
  line.show();
  line.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return line.isActiveWindow(); }));
  const QRect at(line.mapToGlobal(QPoint(0, 0)), line.size());
  EXPECT_TRUE(note()->geometry().adjusted(0, 0, 0, 2).intersects(at.adjusted(0, -2, 0, 0)))
      << "the note did not follow the keyboard";
  keys.release();
  EXPECT_FALSE(note());
}

}  // namespace
