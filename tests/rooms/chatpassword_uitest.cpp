// The password prompt that the room list, the table list and invitations
// use: it sends the join of the kind it was last asked for.

#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "rooms/windows/chatpassword.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Finds the message boxes on screen by walking the application's top-level widgets, so a test
// needs no access from the window that raised them. A box that was closed but not yet deleted is
// skipped as not visible.
QList<QMessageBox *> boxes() {
  QList<QMessageBox *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out.append(box);
  return out;
}

}  // namespace

TEST(ChatPassword, EnterSendsTheJoinOfTheKindLastAskedFor) {
  TempHome home;
  const struct {
    bool isTable;
    const char *typed;
    OutMessage sent;
  } cases[] = {
      {true, " a b ", out::TableJoin(QStringLiteral("Den"), QStringLiteral(" a b "))},
      {false, "pw", out::RoomJoin(QStringLiteral("Den"), QStringLiteral("pw"))},
  };
  for (const auto &c : cases) {
    RecordingSender sender;
    // Made on the heap and watched through a QPointer, because a prompt that has sent its join
    // destroys itself; the wait at the end of the pass is for that pointer to become null.
    QPointer<ChatPassword> prompt = new ChatPassword(&sender);
    // Asked as the other kind first: the last question counts, the text stays.
    prompt->AskPassword(QStringLiteral("Elsewhere"), !c.isTable);
    auto *text = prompt->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QTest::keyClicks(text, QString::fromLatin1(c.typed));
    prompt->AskPassword(QStringLiteral("Den"), c.isTable);
    EXPECT_EQ(text->text(), QString::fromLatin1(c.typed));
    EXPECT_TRUE(prompt->isVisible());
    QTest::keyClick(text, Qt::Key_Return);
    // One message and no more: the question about Elsewhere sends nothing. The first case keeps
    // the spaces around " a b ", so a password is not trimmed.
    EXPECT_EQ(sender.sent, QList<OutMessage>{c.sent});
    EXPECT_TRUE(waitUntil([&] { return !prompt; }));
  }
}

TEST(ChatPassword, AnEmptyPasswordOrOneTheWireCannotCarryIsRefused) {
  TempHome home;
  RecordingSender sender;
  ChatPassword prompt(&sender);
  prompt.AskPassword(QStringLiteral("Den"), true);
  auto *text = prompt.findChild<QLineEdit *>(QStringLiteral("Text1"));
  auto *enter = prompt.findChild<QPushButton *>(QStringLiteral("XPButton1"));
  const struct {
    QString typed;
    // Null where the case checks that a box appears but not what it says.
    const char *box;
  } cases[] = {{QString(), "Please Enter a Password!"}, {QStringLiteral("\u2603"), nullptr}};
  for (const auto &c : cases) {
    text->setText(c.typed);
    enter->click();
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_TRUE(prompt.isVisible());
    const QList<QMessageBox *> shown = boxes();
    // Each pass closes its box at the end, so the count is one again for the second case.
    ASSERT_EQ(shown.size(), 1);
    if (c.box) {
      EXPECT_EQ(shown[0]->text(), QLatin1String(c.box));
    }
    shown[0]->close();
  }
  // The keys are added after the snowman still in the field, and the field stops taking them at
  // its maximum.
  QTest::keyClicks(text, QString(20, u'x'));
  EXPECT_EQ(text->text().size(), ChatPassword::kPasswordMax);
  prompt.findChild<QPushButton *>(QStringLiteral("XPButton2"))->click();
  EXPECT_TRUE(sender.sent.isEmpty());
}
