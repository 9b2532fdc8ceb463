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

}  // namespace

// A flood of server notices opens one box, keeps a bounded queue of the
// newest, repeats no text twice in a row, and shows the next when the box
// closes.
TEST(NoticeQueue, AFloodOpensOneBoxAndABoundedQueue) {
  NoticeQueue notices(QMessageBox::NoIcon, QStringLiteral("Attention!"));
  for (int i = 0; i < 2000; ++i) notices.show(QStringLiteral("notice %1").arg(i));
  EXPECT_EQ(openBoxes(), 1);
  ASSERT_NE(notices.current(), nullptr);
  EXPECT_EQ(notices.current()->windowTitle(), QStringLiteral("Attention!"));
  EXPECT_EQ(notices.current()->text(), QStringLiteral("notice 0"));
  EXPECT_EQ(notices.waiting(), NoticeQueue::kMaxWaiting);

  notices.show(QStringLiteral("notice 1999"));  // the same as the last: not again
  EXPECT_EQ(notices.waiting(), NoticeQueue::kMaxWaiting);

  QPointer<QMessageBox> first = notices.current();
  first->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(waitUntil([&] { return notices.current() && notices.current() != first; }));
  // The oldest waiting gave way to the newest.
  EXPECT_EQ(notices.current()->text(), QStringLiteral("notice %1").arg(2000 - NoticeQueue::kMaxWaiting));
  EXPECT_EQ(openBoxes(), 1);
  EXPECT_EQ(notices.waiting(), NoticeQueue::kMaxWaiting - 1);
}
