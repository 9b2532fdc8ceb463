#include "foundation/windows/chaterror.h"

#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/windows/noticequeue.h"
#include "foundation/windows/notices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

class ChatErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::setNowSource([] { return QDateTime(QDate(2026, 1, 2), QTime(14, 5, 9)); });
    presenter = std::make_unique<ChatErrorPresenter>(&log);
  }
  void TearDown() override {
    presenter.reset();
    Clock::setNowSource({});
  }

  ChatError *window() { return presenter->window(); }
  QString logText() { return window()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText(); }
  QString heading() { return window()->findChild<QLabel *>(QStringLiteral("Label7"))->text(); }

  ErrorLog log;
  std::unique_ptr<ChatErrorPresenter> presenter;
};

}  // namespace

TEST_F(ChatErrorTest, FirstErrorCreatesAndShowsTheWindowAfterTheSound) {
  QSignalSpy sound(&log, &ErrorLog::soundRequested);
  EXPECT_EQ(window(), nullptr);
  log.ShowErrorLog(QStringLiteral("Proxy refused"), QStringLiteral("Proxy"));
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(sound.count(), 1);
  EXPECT_EQ(sound.at(0).at(0).toInt(), 8);
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Tavemo Error Message."));
  EXPECT_EQ(heading(), QStringLiteral("Tavemo Error Message: Proxy"));
  EXPECT_EQ(logText(), QStringLiteral("(2:05:09 PM) ~ Proxy refused\n"));

  // An empty title keeps the heading; markup stays text.
  log.ShowErrorLog(QStringLiteral("<b>x</b>"), QString());
  EXPECT_EQ(heading(), QStringLiteral("Tavemo Error Message: Proxy"));
  EXPECT_EQ(logText(), QStringLiteral("(2:05:09 PM) ~ Proxy refused\n(2:05:09 PM) ~ <b>x</b>\n"));
  auto *text = window()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
  EXPECT_EQ(text->textCursor().position(), text->document()->characterCount() - 1);
}

TEST_F(ChatErrorTest, CloseEmptiesAndHidesSoTheNextErrorShowsAlone) {
  log.ShowErrorLog(QStringLiteral("first"), QStringLiteral("T"));
  QPointer<ChatError> first = window();
  first->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(log.text().isEmpty());
  log.ShowErrorLog(QStringLiteral("second"), QString());
  EXPECT_EQ(window(), first.data());  // the same window, shown again
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(logText(), QStringLiteral("(2:05:09 PM) ~ second\n"));
  EXPECT_EQ(heading(), QStringLiteral("Tavemo Error Message: T"));
}

TEST_F(ChatErrorTest, TheCloseBoxDestroysItAndTheNextErrorStartsFresh) {
  log.ShowErrorLog(QStringLiteral("first"), QStringLiteral("T"));
  QPointer<ChatError> first = window();
  first->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  log.ShowErrorLog(QStringLiteral("second"), QString());
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(logText(), QStringLiteral("(2:05:09 PM) ~ second\n"));
  EXPECT_EQ(heading(), QStringLiteral("Tavemo Error Message."));
}

TEST(ShowSuccess, PlainBoxTitledSuccessThatDoesNotBlock) {
  NoticeQueue successes;
  ShowSuccess(successes, QStringLiteral("<i>Saved</i>"));
  QPointer<QMessageBox> box = successes.current();
  ASSERT_FALSE(box.isNull());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Success!"));
  EXPECT_EQ(box->text(), QStringLiteral("<i>Saved</i>"));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  box->button(QMessageBox::Ok)->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
}

// A box may carry the server's text: a megabyte of it shows cut short,
// quickly, with a mark that there was more, and a long word can wrap. A box
// is never taller than its screen, its frame included: a text that would
// make it so is cut where the screen ends, with the same mark, and is whole
// in the box's details (a box may hold lines the member typed), which fit
// on the screen too once shown.
TEST(OpenBox, ATextPastTheBoundOrTheScreensFootIsCutShort) {
  const QString shortTitle = QStringLiteral("Attention!");
  const QString longTitle(1000, u't');
  enum Shown { Whole, Cut, WholeOrCut };  // WholeOrCut: as the screen's height allows
  const struct {
    QString title;
    QString text;
    Shown shown;
  } cases[] = {
      {shortTitle, QStringLiteral("The table is full."), Whole},
      {longTitle, QStringLiteral("many words ").repeated(20), Whole},
      {shortTitle, QString(kMaxBoxText, u'a'), WholeOrCut},
      {longTitle, QString(kMaxBoxText + 1, u'a'), Cut},
      {shortTitle, QStringLiteral("many words ").repeated(100000), Cut},
      {shortTitle, QStringLiteral("a line\n").repeated(400), Cut},
  };
  for (const auto &c : cases) {
    const std::string tag = c.text.left(20).toStdString();
    QPointer<QMessageBox> box = OpenBox(QMessageBox::NoIcon, c.title, c.text, QMessageBox::Ok);
    const QString shown = box->text().remove(QChar(0x200B));
    if (c.shown == Whole || (c.shown == WholeOrCut && shown == c.text)) {
      EXPECT_EQ(shown, c.text) << tag;
    } else {
      ASSERT_TRUE(shown.endsWith(QStringLiteral(" ..."))) << tag;
      const QString start = shown.chopped(4);
      EXPECT_TRUE(c.text.startsWith(start)) << tag;
      EXPECT_LE(start.size(), kMaxBoxText) << tag;
      EXPECT_GT(start.size(), 100) << tag << ": the box shows what fits";
      if (start.size() < std::min(c.text.size(), kMaxBoxText)) {
        EXPECT_EQ(box->detailedText(), QString(BoundedText(c.text)).remove(QChar(0x200B))) << tag;
      }
    }
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->frameGeometry().height(), screen.height()) << tag;
    if (!box->detailedText().isEmpty()) {
      for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
      QApplication::sendPostedEvents();
      box->adjustSize();
      EXPECT_TRUE(box->findChild<QTextEdit *>()->isVisible()) << tag;
      EXPECT_LE(box->frameGeometry().height(), screen.height()) << tag << ": with its details shown";
    }
    EXPECT_LE(box->windowTitle().size(), kMaxBoxText);
    EXPECT_LT(box->width(), 1500);
    box->close();
  }
}

// Each entry adds its own text to the view: the view is never rebuilt from
// the whole log, so a flood of long entries costs what the entries hold.
TEST_F(ChatErrorTest, EntriesAreAppendedNotRedrawn) {
  log.ShowErrorLog(QStringLiteral("first"), QString());
  auto *text = window()->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
  // A mark in the view that a rebuild from the log would wipe out.
  QTextCursor start(text->document());
  start.insertText(QStringLiteral("#"));
  for (int i = 0; i < 300; ++i) log.ShowErrorLog(QString(200, QLatin1Char('x')), QString());
  EXPECT_TRUE(logText().startsWith(QStringLiteral("#(2:05:09 PM) ~ first\n")));
  EXPECT_EQ(text->document()->blockCount(), 302);
  EXPECT_EQ(logText().mid(1), log.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Once the log lets its oldest entries go, the view shows what the log
// holds, no more.
TEST_F(ChatErrorTest, TheViewFollowsTheLogWhenItLetsOldEntriesGo) {
  for (int i = 0; i < 600; ++i) log.ShowErrorLog(QStringLiteral("entry %1 ").arg(i) + QString(2000, u'x'));
  ASSERT_GT(log.dropped(), 0);
  EXPECT_EQ(logText(), log.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  log.ShowErrorLog(QStringLiteral("last"));
  EXPECT_EQ(logText(), log.text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
