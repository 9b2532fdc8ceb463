#include "foundation/windows/noticequeue.h"

#include "support/testhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

int openBoxes() {
  int n = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox *>(w) && w->isVisible()) ++n;
  return n;
}

NoticeQueue::Notice attention(const QString &text) {
  return {.title = QStringLiteral("Attention!"), .text = text};
}

}  // namespace

// A flood of server notices opens one box, keeps a bounded queue of the
// newest, repeats no text twice in a row, and shows the next when the box
// closes.
TEST(NoticeQueue, AFloodOpensOneBoxAndABoundedQueue) {
  NoticeQueue notices;
  for (int i = 0; i < 2000; ++i) notices.show(attention(QStringLiteral("notice %1").arg(i)));
  EXPECT_EQ(openBoxes(), 1);
  ASSERT_NE(notices.current(), nullptr);
  EXPECT_EQ(notices.current()->windowTitle(), QStringLiteral("Attention!"));
  EXPECT_EQ(notices.current()->text(), QStringLiteral("notice 0"));
  EXPECT_EQ(notices.waiting(), NoticeQueue::kMaxWaiting);

  notices.show(attention(QStringLiteral("notice 1999")));  // the same as the last: not again
  EXPECT_EQ(notices.waiting(), NoticeQueue::kMaxWaiting);

  QPointer<QMessageBox> first = notices.current();
  first->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(waitUntil([&] { return notices.current() && notices.current() != first; }));
  // The oldest waiting gave way to the newest.
  EXPECT_EQ(notices.current()->text(), QStringLiteral("notice %1").arg(2000 - NoticeQueue::kMaxWaiting));
  EXPECT_EQ(openBoxes(), 1);
  EXPECT_EQ(notices.waiting(), NoticeQueue::kMaxWaiting - 1);
}

// A box that asks acts on the answer the member gives, each in its turn; a
// notice that gave way never acts. Two notices with one text are two when
// what they act on differs.
TEST(NoticeQueue, EachBoxActsOnItsOwnAnswerAndOneThatGaveWayNever) {
  NoticeQueue asks;
  QStringList answers;
  const auto ask = [&](int i, const QString &text) {
    asks.show({.title = QStringLiteral("Nickname not registered!"),
               .text = text,
               .icon = QMessageBox::Question,
               .buttons = QMessageBox::Yes | QMessageBox::No,
               .then =
                   [&answers, i](QMessageBox::StandardButton answer) {
                     answers << QStringLiteral("%1:%2").arg(i).arg(answer == QMessageBox::Yes ? "yes" : "no");
                   },
               .subject = QString::number(i)});
  };
  const int flood = NoticeQueue::kMaxWaiting + 5;
  for (int i = 0; i < flood; ++i) ask(i, QStringLiteral("Register it?"));
  EXPECT_EQ(asks.waiting(), NoticeQueue::kMaxWaiting);
  ask(flood - 1, QStringLiteral("Register it?"));  // the last again
  EXPECT_EQ(asks.waiting(), NoticeQueue::kMaxWaiting);

  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes, QMessageBox::No}) {
    QPointer<QMessageBox> box = asks.current();
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(openBoxes(), 1);
    box->button(answer)->click();
    ASSERT_TRUE(waitUntil([&] { return asks.current() && asks.current() != box; }));
  }
  EXPECT_EQ(answers, (QStringList{"0:no", "5:yes", "6:no"}));
}
