// The member-service windows on their own: what they send, what they show,
// and what they keep.

#include "connection/inmail.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/listfiles.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/safebrowser.h"
#include "mainwindow/mailinbox.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/linkrecorder.h"
#include "support/ui/viewrows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Drives the away, search, mail and profile windows directly and checks the payloads handed to a
// RecordingSender, the text on screen and the settings left behind when a window closes. Server
// answers are played by calling the windows' own methods with records, several of them parsed from
// raw bytes, so no connection is needed. The suites are aliases of one fixture class, and each
// test gets a fresh instance with its own home, settings and sender. In the raw payloads F stands
// between the fields of a record and R between records.
const char F = '\x01', R = '\x02';

// Keeps the order of sending, so comparing the result with a whole list also proves that no
// further message of that kind went out.
QList<QByteArray> payloadsOf(const RecordingSender &sender, int type, int subtype) {
  QList<QByteArray> out;
  for (const OutMessage &m : sender.sent)
    if (m.type == type && m.subtype == subtype) out << m.payload;
  return out;
}

// The message boxes open now, newest last.
QList<QMessageBox *> openBoxes() {
  QList<QMessageBox *> out;
  // Hidden boxes are skipped because a box that was closed can still exist as a top-level widget,
  // and it must not count as open.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out << box;
  return out;
}

// Iterates over the list openBoxes() built beforehand, so closing a box cannot disturb the loop.
// The event pass then handles what the closing queued before the next check runs.
void closeBoxes() {
  for (QMessageBox *box : openBoxes()) box->close();
  QApplication::processEvents();
}

// Derives the sort key from the date text, as the inbox orders mails by that key. A date that
// yields no key gives an empty one instead of failing.
in::MailRecord mailOf(const char *sender, const char *date, const char *subject, const char *body = "hi") {
  return {QString::fromLatin1(sender), QString::fromLatin1(date), QString::fromLatin1(body),
          QString::fromLatin1(subject), in::MailSortKey(QString::fromLatin1(date)).value_or(QString())};
}

// Members are built in this order and destroyed in reverse, so the temporary home exists before
// the settings and outlives them. TearDown runs before any of that and closes boxes a failed test
// left open, which would otherwise be counted by the next test.
struct Fixture : ::testing::Test {
  TempHome home;
  ChatSettings settings{nullptr, nullptr};
  RecordingSender sender;
  void TearDown() override { closeBoxes(); }
};

using AwayWindow = Fixture;
using SearchWindow = Fixture;
using MailWindow = Fixture;
using ProfileWindows = Fixture;

}  // namespace

// Runs the cases against one growing away file. A refused message must leave the file alone, raise
// one box and keep the window open; an accepted one must be sent and close the window.
TEST_F(AwayWindow, FinishingSendsTheMessageAndSavesItOnOneLineOnlyWhenAsked) {
  struct Case {
    const char *what;
    QString title, message;
    bool save;
    QByteArray sent;     // empty: nothing goes out
    QByteArray fileAdd;  // the line the file gains
  };
  // In the saved case each line end becomes one space: "back at\r\n2\npm" gives "back at 2 pm", on
  // the wire and in the file alike. The expected line is split after \x01 because the hex escape
  // would otherwise swallow the "bac" that follows. The last case has saving on, yet a message
  // that cannot be sent must not be saved either.
  const Case cases[] = {
      {"empty title", "", "gone", true, {}, {}},
      {"empty message", "Lunch", "", true, {}, {}},
      {"not saved", "Lunch", "Out for lunch", false, "/away Out for lunch", {}},
      {"saved, pasted line ends", "Lun\r\nch", "back at\r\n2\npm", true, "/away back at 2 pm",
       "'Lun ch\x01"
       "back at 2 pm\r\n"},
      {"a character the wire cannot carry", "Tea", QStringLiteral("tea \u263A"), true, {}, {}},
  };
  // One entry exists beforehand, so the byte comparison also shows that saving appends and leaves
  // earlier lines untouched.
  settings.AwayMessages = {{"Game", "Playing"}};
  ASSERT_TRUE(settings.WriteAwayFile());
  // A line of the file is a quote mark, the title, \x01, the message and CR LF.
  QByteArray file = "'Game\x01Playing\r\n";
  for (const Case &c : cases) {
    sender.sent.clear();
    // The window deletes itself after finishing, so a QPointer is needed to notice that without
    // touching a dead object.
    QPointer<ChatNewAway> window = new ChatNewAway(&settings, &sender);
    QSignalSpy changed(window.data(), &ChatNewAway::awayMessagesChanged);
    window->OpenModal();
    window->titleBox()->setText(c.title);
    window->messageBox()->setPlainText(c.message);
    window->saveBox()->setChecked(c.save);
    window->Finished();
    QByteArray bytes;
    ASSERT_TRUE(ListFiles::readFile(home.path("away.dat"), &bytes));
    // The expectation accumulates over the cases, since the file is not reset between them; a case
    // that saves nothing adds an empty string.
    file += c.fileAdd;
    EXPECT_EQ(bytes, file) << c.what;
    EXPECT_EQ(changed.size(), c.fileAdd.isEmpty() ? 0 : 1) << c.what;
    if (c.sent.isEmpty()) {
      EXPECT_TRUE(sender.sent.isEmpty()) << c.what;
      EXPECT_TRUE(window && window->isVisible()) << c.what << ": the window stays open with its text";
      EXPECT_EQ(openBoxes().size(), 1) << c.what;
      closeBoxes();
      if (window) window->close();
    } else {
      EXPECT_EQ(payloadsOf(sender, 2, 1), QList<QByteArray>{c.sent}) << c.what;
      // Deletion need not have happened when Finished() returns, so the test polls until the
      // pointer clears.
      EXPECT_TRUE(waitUntil([&] { return window.isNull(); })) << c.what << ": finishing closes the window";
    }
  }
  // The seeded entry plus the single case that saved.
  EXPECT_EQ(settings.AwayMessages.size(), 2);
  EXPECT_EQ(settings.AwayMessages.last().text, QStringLiteral("back at 2 pm"));
}

TEST_F(AwayWindow, KeysTitleLimitAndTheSettingsMode) {
  auto *window = new ChatNewAway(&settings, &sender);
  window->OpenModal();
  EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
  QTest::keyClicks(window->titleBox(), QString(26, u't'));
  EXPECT_EQ(window->titleBox()->text().size(), 25) << "the box takes no 26th character";
  window->titleBox()->setFocus();
  // Return in the title box must not finish the window; the same key in the message box, tested
  // below, does.
  QTest::keyClick(window->titleBox(), Qt::Key_Return);
  EXPECT_TRUE(sender.sent.isEmpty());
  window->messageBox()->setPlainText(QStringLiteral("brb"));
  // Set before the key press, because the window is gone soon after it and the raw pointer must
  // not be used again.
  QPointer<ChatNewAway> watch = window;
  QTest::keyClick(window->messageBox(), Qt::Key_Return);
  EXPECT_EQ(payloadsOf(sender, 2, 1), QList<QByteArray>{"/away brb"}) << "Enter in the message finishes";
  EXPECT_TRUE(waitUntil([&] { return watch.isNull(); }));

  auto *fromSettings = new ChatNewAway(&settings, &sender);
  fromSettings->OpenFromSettings();
  EXPECT_EQ(fromSettings->windowModality(), Qt::NonModal);
  // Partially checked is neither on nor off, so code that tested for Checked alone would lose the
  // message. The "Nap" entry at the end proves it is saved.
  EXPECT_EQ(fromSettings->saveBox()->checkState(), Qt::PartiallyChecked) << "greyed, and it saves";
  fromSettings->titleBox()->setText(QStringLiteral("Nap"));
  fromSettings->messageBox()->setPlainText(QStringLiteral("sleeping"));
  fromSettings->Finished();
  EXPECT_EQ(settings.AwayMessages.last(), (AwayMessage{"Nap", "sleeping"}));
}

// The items carry the message to send apart from the caption, and the "newaway" item changes its
// action with the away state.
TEST_F(AwayWindow, MenuAndToolbarItemsSendTheirCommands) {
  ChatMain main(nullptr, &settings);
  main.setSender(&sender);
  main.BuildAwayMenus({{"Lunch", "Out for lunch"}});
  QSignalSpy newAway(&main, &ChatMain::newAwayRequested);
  QMenu *away = main.findChild<QMenu *>(QStringLiteral("awaymessage"));
  const QList<QAction *> items = away->actions();
  // Several actions share the name "awaydat", so they are told apart by their place among those.
  // Place 0 is the built-in "Be Right Back.." and place 1 the "Lunch" entry passed in; a place
  // past the end gives null.
  auto awaydat = [&](int i) {
    QList<QAction *> out;
    for (QAction *a : away->actions())
      if (a->objectName() == QLatin1String("awaydat")) out << a;
    return out.value(i);
  };
  ASSERT_TRUE(awaydat(0));
  awaydat(0)->trigger();
  awaydat(1)->trigger();
  EXPECT_EQ(payloadsOf(sender, 2, 1), (QList<QByteArray>{"/away Be Right Back..", "/away Out for lunch"}))
      << "the item's tag, never its title";
  // While not away this item asks for the new-message window through a signal and sends nothing
  // itself.
  main.item(QStringLiteral("newaway"))->trigger();
  EXPECT_EQ(newAway.size(), 1);

  // Away: the same item comes back, and the drop-down's "bak" too.
  main.ShowAwayState(true);
  // Cleared so that the two "/back" payloads, one from each item, stand alone. The signal count
  // must stay at 1, as neither item may ask for a new message now.
  sender.sent.clear();
  main.item(QStringLiteral("newaway"))->trigger();
  QMenu *dropDown = main.findChild<QMenu *>(QStringLiteral("awayDropDown"));
  dropDown->findChild<QAction *>(QStringLiteral("bak"))->trigger();
  EXPECT_EQ(payloadsOf(sender, 2, 1), (QList<QByteArray>{"/back", "/back"}));
  EXPECT_EQ(newAway.size(), 1);
  (void)items;
}

TEST_F(SearchWindow, SearchesListResultsAndGoesIdleWhenNothingWentOut) {
  ChatSearch search(&settings, &sender, {});
  EXPECT_EQ(search.statusText(), QStringLiteral("Tavemo Member Search."));
  EXPECT_EQ(search.fieldBox()->currentText(), QStringLiteral("Email"));
  search.fieldBox()->setCurrentText(QStringLiteral("Location"));
  search.valueBox()->setText(QStringLiteral("Austin"));
  search.Search();
  EXPECT_EQ(payloadsOf(sender, 6, 1), QList<QByteArray>{QByteArray("Location") + F + "Austin"});
  EXPECT_EQ(search.statusText(), QStringLiteral("Tavemo Member Search. (Searching)"));

  // Feeds raw bytes through the real parser, so the rows come from the same record layout a server
  // answer has: eight fields, with seven F between them, empty ones included.
  const auto results = [](const QByteArray &payload) {
    return in::SearchResultList::parse(payload).value->members;
  };
  search.ShowSearchResults(results(QByteArray("Ann") + F + F + "www.ann.org" + F + "Austin" + F + F + F + F +
                                   R + "Cy" + F + F + "nosite" + F + F + F + F + F));
  search.ShowSearchResults(results(QByteArray("Bea") + F + F + F + F + F + F + F));
  EXPECT_EQ(viewrows::count(search.results()), 3) << "two answers to one search add up";
  EXPECT_EQ(search.statusText(), QStringLiteral("Tavemo Member Search. (Done. 3 Results.. )"));
  EXPECT_EQ(viewrows::text(search.results(), 0, 0), QStringLiteral("Cy")) << "sorted by name, descending";
  // An empty answer must neither clear the rows nor reset the count.
  search.ShowSearchResults({});
  EXPECT_EQ(search.statusText(), QStringLiteral("Tavemo Member Search. (Done. 3 Results.. )"));

  // The header flips the order on every click, whichever column.
  search.results()->header()->sectionClicked(5);
  EXPECT_EQ(search.sortColumn(), 5);
  EXPECT_EQ(search.sortOrder(), Qt::AscendingOrder);
  search.results()->header()->sectionClicked(0);
  EXPECT_EQ(search.sortOrder(), Qt::DescendingOrder);

  // A search that cannot go out does not animate for ever.
  sender.connected = false;
  // The failed search still clears the three old rows, and the status falls back to its idle text
  // instead of staying at "(Searching)".
  search.Search();
  EXPECT_EQ(search.statusText(), QStringLiteral("Tavemo Member Search."));
  EXPECT_EQ(viewrows::count(search.results()), 0);
  search.SetSearchOnline(false);
  EXPECT_FALSE(search.searchButton()->isEnabled());
  sender.sent.clear();
  QTest::keyClick(search.valueBox(), Qt::Key_Return);
  EXPECT_TRUE(sender.sent.isEmpty()) << "Enter does nothing while the button is off";
}

TEST_F(SearchWindow, RowMenuFollowsTheRowAndTheBuddyList) {
  // The callback answers whether a nick is already a buddy. It ignores case, so the row "Ann"
  // matches the buddy "ann".
  ChatSearch search(&settings, &sender, [](const QString &nick) {
    return nick.compare(QStringLiteral("ann"), Qt::CaseInsensitive) == 0;
  });
  QSignalSpy mailTo(&search, &ChatSearch::mailToRequested);
  EXPECT_FALSE(search.prepareRowMenu()) << "no rows, no menu";
  search.ShowSearchResults(in::SearchResultList::parse(QByteArray("Ann") + F + F + "www.ann.org" + F + F + F +
                                                       F + F + R + "Cy" + F + F + "nosite" + F + F + F + F +
                                                       F)
                               .value->members);
  auto menuItem = [&](const char *name) {
    return search.rowMenu()->findChild<QAction *>(QLatin1String(name));
  };
  const struct {
    const char *nick;
    bool website;
    bool addable;
    const char *addText;
  } rows[] = {{"Ann", true, false, "Already in Buddylist.."}, {"Cy", false, true, "Add User to Buddylist.."}};
  for (const auto &r : rows) {
    const int found = viewrows::find(search.results(), QLatin1String(r.nick));
    ASSERT_GE(found, 0);
    viewrows::choose(search.results(), found);
    // The menu is one shared object, so it has to be prepared again after each change of row
    // before its items are read.
    ASSERT_TRUE(search.prepareRowMenu());
    EXPECT_EQ(menuItem("mnulaunch")->isEnabled(), r.website) << r.nick;
    EXPECT_EQ(menuItem("mnuadd")->isEnabled(), r.addable) << r.nick;
    EXPECT_EQ(menuItem("mnuadd")->text(), QLatin1String(r.addText)) << r.nick;
  }
  // The loop ended on Cy, so both items act on that row: adding sends the bare nick, and mailing
  // goes out as a signal.
  menuItem("mnuadd")->trigger();
  menuItem("mnusendmail")->trigger();
  EXPECT_EQ(payloadsOf(sender, 2, 14), QList<QByteArray>{"Cy"});
  ASSERT_EQ(mailTo.size(), 1);
  EXPECT_EQ(mailTo.first().first().toString(), QStringLiteral("Cy"));
}

// Later answers of a search go into the sorted list, answers of a few rows
// and of hundreds alike: a row goes above those equal to it.
TEST_F(SearchWindow, AnswersOfAnySizeGoWhereTheSortPutsThem) {
  ChatSearch search(&settings, &sender, {});
  // Member i: one of seven names, told apart by the e-mail address.
  const auto answer = [](int from, int to) {
    QByteArray payload;
    for (int i = from; i < to; ++i)
      payload += "Name" + QByteArray::number(i % 7) + F + "m" + QByteArray::number(1000 + i) + F + F + F + F +
                 F + F + R;
    return in::SearchResultList::parse(payload).value->members;
  };
  const auto shown = [&] {
    QStringList out;
    for (int i = 0; i < viewrows::count(search.results()); ++i)
      out << viewrows::text(search.results(), i, 0) + u' ' + viewrows::text(search.results(), i, 1);
    return out;
  };
  // Answers of 5, 195 and 3 rows, so small and large insertions follow each other on the same
  // list.
  for (const auto &[from, to] : {std::pair{0, 5}, {5, 200}, {200, 203}})
    search.ShowSearchResults(answer(from, to));
  // Names descending; of one name, the later answer first.
  QStringList byName;
  // Builds the expected order without sorting. As a new row goes above its equals, numbers run
  // downwards within a name: 202 % 7 is 6, so "Name6 m1202" is first, followed by "Name6 m1195".
  for (int name = 6; name >= 0; --name)
    for (int i = 202; i >= 0; --i)
      if (i % 7 == name) byName << QStringLiteral("Name%1 m%2").arg(name).arg(1000 + i);
  EXPECT_EQ(shown(), byName);

  search.results()->header()->sectionClicked(1);
  ASSERT_EQ(search.sortColumn(), 1);
  ASSERT_EQ(search.sortOrder(), Qt::AscendingOrder);
  // The 203 rows already shown were re-sorted by the click, and 197 and 2 more must now fit into
  // the new order. The addresses are unique, so no ties arise here.
  for (const auto &[from, to] : {std::pair{203, 400}, {400, 402}}) search.ShowSearchResults(answer(from, to));
  QStringList byMail;
  for (int i = 0; i < 402; ++i) byMail << QStringLiteral("Name%1 m%2").arg(i % 7).arg(1000 + i);
  EXPECT_EQ(shown(), byMail);
  EXPECT_EQ(search.statusText(), QStringLiteral("Tavemo Member Search. (Done. 402 Results.. )"));
}

TEST_F(SearchWindow, ColumnWidthsOutliveTheWindow) {
  {
    auto *search = new ChatSearch(&settings, &sender, {});
    search->show();
    // The view counts columns from 0 and the stored list from 1, so column 3 is read back as 4.
    // Stored widths are 15 units to the pixel: 211 becomes 3165.
    search->results()->setColumnWidth(3, 211);
    search->close();
  }
  EXPECT_EQ(ChatSettings::columnWidth(ChatSettings::ColumnList::Search, 4), 211 * 15);
  // A second window on the same settings must turn the stored 3165 back into 211 pixels.
  ChatSearch again(&settings, &sender, {});
  EXPECT_EQ(again.results()->columnWidth(3), 211);
}

TEST_F(MailWindow, InboxListsEachMailOnceCountsAndDeletesOnlyOnTheServersWord) {
  ChatMail mail(&settings, &sender);
  QSignalSpy counts(&mail, &ChatMail::mailCountChanged);
  // Five past noon and five past midnight on one day, so the order comes out right only if 12 AM
  // is taken as hour 0.
  const auto a = mailOf("Ann", "1/2/2004 - 12:05:00 PM", "Noon");
  const auto b = mailOf("Bob", "1/2/2004 - 12:05:00 AM", "Midnight");
  mail.AddMailRows({a, b});
  // The same mails again in the other order; a mail already listed must not add a row or raise the
  // count.
  mail.AddMailRows({b, a});
  ASSERT_EQ(mail.rowCount(), 2);
  EXPECT_EQ(counts.last().first().toInt(), 2);
  EXPECT_EQ(mail.pageList()->item(0)->text(), QStringLiteral("Inbox (2)"));
  EXPECT_EQ(viewrows::text(mail.inboxList(), 0, 1), QStringLiteral("Noon")) << "newest first";

  for (int i = 0; i < 2; ++i) viewrows::select(mail.inboxList(), i);
  QTest::keyClick(mail.inboxList(), Qt::Key_Delete);
  // One record per selected mail, in row order: sender, date and subject, which together name the
  // mail to the server.
  const QByteArray deletion = QByteArray("Ann") + F + "1/2/2004 - 12:05:00 PM" + F + "Noon" + R + "Bob" + F +
                              "1/2/2004 - 12:05:00 AM" + F + "Midnight" + R;
  EXPECT_EQ(payloadsOf(sender, 1, 13), QList<QByteArray>{deletion});
  EXPECT_EQ(mail.rowCount(), 2) << "rows go when the server confirms";
  // Cutting the payload after its first R leaves Ann's record alone, so the server confirms one of
  // the two deletions and Bob's mail has to stay.
  mail.RemoveDeletedMailRows(in::MailInboxPruned::parse(deletion.left(deletion.indexOf(R) + 1)).value->mails);
  EXPECT_EQ(mail.rowCount(), 1);
  EXPECT_EQ(counts.last().first().toInt(), 1);

  // Going offline empties the list as well as disabling the compose page.
  mail.SetMailOnline(false);
  EXPECT_EQ(mail.rowCount(), 0);
  EXPECT_FALSE(mail.toField()->isEnabled());
  EXPECT_FALSE(mail.sendButton()->isEnabled());
}

TEST_F(MailWindow, ReplyForwardAndSendFollowTheirRules) {
  ChatMail mail(&settings, &sender);
  // Newest first, these become row 0 "ann" (3 January), row 1 "Ann" (2 January) and row 2 "Bob" (1
  // January).
  mail.AddMailRows({mailOf("Ann", "1/2/2004 - 1:00:00 PM", "Lunch", "one<br>two"),
                    mailOf("ann", "1/3/2004 - 1:00:00 PM", "Re: Lunch"),
                    mailOf("Bob", "1/1/2004 - 1:00:00 PM", "x")});
  QTreeView *list = mail.inboxList();
  viewrows::select(list, 0);
  viewrows::select(list, 1);
  // Makes row 0 current while NoUpdate leaves both rows selected. Forwarding is off for more than
  // one mail.
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
  ASSERT_TRUE(mail.prepareRowMenu());
  EXPECT_FALSE(mail.rowMenu()->findChild<QAction *>(QStringLiteral("mnuforward"))->isEnabled());
  mail.ReplyToSelected();
  EXPECT_EQ(mail.currentPage(), ChatMail::Compose);
  EXPECT_EQ(mail.pageTitle(), QStringLiteral("Compose"));
  EXPECT_EQ(mail.toField()->text(), QStringLiteral("ann,")) << "one sender, named once";
  // The subject already begins with "Re: ", and a reply must not add a second one.
  EXPECT_EQ(mail.subjectField()->text(), QStringLiteral("Re: Lunch"));

  list->clearSelection();
  // Row 1 holds the body "one<br>two"; forwarding turns the <br> into a line end for editing, and
  // sending turns it back.
  viewrows::choose(list, 1);
  mail.ForwardCurrent();
  EXPECT_TRUE(mail.toField()->text().isEmpty());
  EXPECT_EQ(mail.subjectField()->text(), QStringLiteral("Fwd: Lunch"));
  EXPECT_EQ(mail.messageField()->toPlainText(), QStringLiteral("one\ntwo"));

  // Names are trimmed and repeats dropped regardless of case, so " Ann , Bob,ann " yields one
  // record for Ann and one for Bob. Text with no name in it sends nothing.
  const struct {
    const char *to;
    bool enabled;
    QByteArray posted;
  } sends[] = {
      {",", false, {}},
      {" ", false, {}},
      {" Ann , Bob,ann ", true,
       QByteArray("Ann") + F + "one<br>two" + F + "Fwd: Lunch" + R + "Bob" + F + "one<br>two" + F +
           "Fwd: Lunch" + R},
  };
  for (const auto &s : sends) {
    sender.sent.clear();
    mail.toField()->setText(QLatin1String(s.to));
    EXPECT_EQ(mail.sendButton()->isEnabled(), s.enabled) << s.to;
    // Called even when the button is disabled, to show that SendNow() itself refuses an empty list
    // of names.
    mail.SendNow();
    EXPECT_EQ(payloadsOf(sender, 1, 12),
              s.posted.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{s.posted})
        << s.to;
  }
  EXPECT_FALSE(mail.toField()->text().isEmpty()) << "the page keeps its text until the server answers";
  mail.MailSent();
  EXPECT_TRUE(mail.toField()->text().isEmpty());
  EXPECT_TRUE(mail.messageField()->toPlainText().isEmpty());
  ASSERT_TRUE(mail.replyBox());
  EXPECT_EQ(mail.replyBox()->text(), QStringLiteral("Your Message(s) have been sent!"));
}

TEST_F(MailWindow, ReadingPaneShowsTheMailAsTextAndColumnsAreKept) {
  auto *mail = new ChatMail(&settings, &sender);
  mail->AddMailRows(
      {mailOf("<b>Eve</b>", "1/2/2004 - 1:00:00 PM", "<i>Hi</i>", "a<br><img src='http://x/y.png'>"),
       mailOf("Ann", "1/3/2004 - 1:00:00 PM", "empty", "")});
  // Sender, subject and body all hold markup, and the tags must appear as typed characters rather
  // than be rendered or load the image.
  mail->ReadRow(viewrows::find(mail->inboxList(), QStringLiteral("<b>Eve</b>")));
  const QString shown = mail->readingPane()->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("<b>Eve</b>"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("<i>Hi</i>")));
  EXPECT_TRUE(shown.contains(QStringLiteral("<img src=")));
  mail->ReadRow(viewrows::find(mail->inboxList(), QStringLiteral("Ann")));
  EXPECT_TRUE(mail->readingPane()->toPlainText().trimmed().isEmpty())
      << "an empty body leaves the pane blank";

  mail->show();
  mail->inboxList()->setColumnWidth(1, 250);
  mail->close();
  EXPECT_FALSE(mail->isVisible());
  EXPECT_EQ(ChatSettings::columnWidth(ChatSettings::ColumnList::Mail, 2), 250 * 15);
  // Deleted before the next window is built, so the width of 250 can come only from the stored
  // settings, where it stands as 3750.
  delete mail;
  ChatMail again(&settings, &sender);
  EXPECT_EQ(again.inboxList()->columnWidth(1), 250);
}

// Listings and deletions of a few mails go row by row, of hundreds all at
// once: either way the rows stay newest first (mails of one time in the
// order they came), and what the member picked stays picked.
TEST_F(MailWindow, LongListingsAndDeletionsKeepTheOrderAndWhatIsPicked) {
  ChatMail mail(&settings, &sender);
  QTreeView *rows = mail.inboxList();
  // Mail i is sent on one of five days at one of three hours: many share a time.
  const auto mailNo = [](int i) {
    const QString date = QStringLiteral("1/%1/2004 - %2:00:00 PM").arg(i % 5 + 1).arg(i % 3 + 1);
    return in::MailRecord{QStringLiteral("Ann"), date, QStringLiteral("hi"), QStringLiteral("mail %1").arg(i),
                          in::MailSortKey(date).value_or(QString())};
  };
  // The test's own record of what the inbox should hold, in order of arrival. list() and prune()
  // change it together with the window.
  QList<in::MailRecord> listed;
  const auto list = [&](int from, int to) {
    QList<in::MailRecord> records;
    for (int i = from; i < to; ++i) records << mailNo(i);
    listed += records;
    mail.AddMailRows(records);
  };
  const auto prune = [&](const QList<in::MailRecord> &going) {
    QList<in::MailInboxPruned::Deleted> deleted;
    for (const in::MailRecord &m : going) {
      deleted << in::MailInboxPruned::Deleted{m.sender, m.date, m.subject};
      listed.removeIf([&m](const in::MailRecord &l) { return l.subject == m.subject; });
    }
    mail.RemoveDeletedMailRows(deleted);
  };
  const auto expected = [&] {
    // Sorts a copy, because the order of arrival in the original is needed again to break ties at
    // the next check.
    QList<in::MailRecord> sorted = listed;
    std::stable_sort(sorted.begin(), sorted.end(), [](const in::MailRecord &a, const in::MailRecord &b) {
      // The arguments are swapped to put later keys first; the stable sort keeps equal times in
      // order of arrival. The local variable "mail" does not hide the namespace here, as a name
      // before :: is looked up among namespaces and types only.
      return mail::KeyBefore(b.sortKey, a.sortKey);
    });
    QStringList out;
    for (const in::MailRecord &m : sorted) out << m.subject;
    return out;
  };
  const auto shown = [&] {
    QStringList out;
    for (int i = 0; i < viewrows::count(rows); ++i) out << viewrows::text(rows, i, 1);
    return out;
  };
  const auto picked = [&] {
    QStringList out;
    for (const QModelIndex &row : rows->selectionModel()->selectedRows())
      out << viewrows::text(rows, row.row(), 1);
    // Selected rows come in no promised order, so both this list and the expected one are sorted
    // before comparing.
    out.sort();
    return out;
  };

  // Batches of 3, 297 and 2 mails, which makes the 302 rows checked next.
  list(0, 3);
  list(3, 300);
  list(300, 302);
  ASSERT_EQ(mail.rowCount(), 302);
  EXPECT_EQ(shown(), expected());

  // The member reads one mail and picks two more.
  viewrows::choose(rows, 10);
  viewrows::select(rows, 20);
  viewrows::select(rows, 30);
  // The picked mails are remembered by subject, since their row numbers shift with every step
  // below.
  const QString current = viewrows::text(rows, 10, 1);
  QStringList chosen = {current, viewrows::text(rows, 20, 1), viewrows::text(rows, 30, 1)};
  chosen.sort();
  // The 299 mails that may be deleted without touching the three picked ones.
  QList<in::MailRecord> others;
  for (const in::MailRecord &m : listed)
    if (!chosen.contains(m.subject)) others << m;

  // The steps build on one another, so their order matters: 302 mails shrink to 102 and then 99,
  // and grow to 297 and then 298.
  const struct {
    const char *what;
    std::function<void()> step;
  } steps[] = {
      {"hundreds deleted", [&] { prune(others.mid(0, 200)); }},
      {"a few deleted", [&] { prune(others.mid(200, 3)); }},
      {"hundreds listed", [&] { list(302, 500); }},
      {"one listed", [&] { list(500, 501); }},
  };
  for (const auto &step : steps) {
    step.step();
    EXPECT_EQ(mail.rowCount(), listed.size()) << step.what;
    EXPECT_EQ(shown(), expected()) << step.what;
    EXPECT_EQ(picked(), chosen) << step.what;
    ASSERT_TRUE(rows->currentIndex().isValid()) << step.what;
    EXPECT_EQ(viewrows::text(rows, rows->currentIndex().row(), 1), current) << step.what;
  }

  // The mail being read goes: none is current, the others stay picked.
  for (const in::MailRecord &m : std::as_const(listed))
    if (m.subject == current) {
      // The braces copy the mail into a new list, so it stays valid while prune() removes the
      // original from "listed". The break must follow at once, because that removal changes the
      // very list the loop runs over.
      prune({m});
      break;
    }
  EXPECT_FALSE(rows->currentIndex().isValid());
  chosen.removeOne(current);
  EXPECT_EQ(picked(), chosen);
  EXPECT_EQ(shown(), expected());
}

TEST_F(ProfileWindows, EditorCountsLineEndsTwiceRefusesOverTheLimitAndSendsCrLf) {
  // The scale is set through a static call and not on this editor, so it is put back to 1 at the
  // end of the test.
  Clock::setScale(0.01);
  ChatUpdateProfile editor(&settings, &sender);
  QSignalSpy preview(&editor, &ChatUpdateProfile::previewRequested);
  // A line end counts as two characters because it is sent as CR LF: 3 + 2 + 3 gives 8.
  editor.LoadOwnProfile(QStringLiteral("one\rtwo"));
  EXPECT_EQ(editor.countText(), QStringLiteral("Count: (8)"));
  editor.LoadOwnProfile(QStringLiteral("one\r\ntwo"));
  EXPECT_EQ(editor.editor()->toPlainText(), QStringLiteral("one\ntwo")) << "a reload adds no line";

  // 5000 + 2 + 5000 is 10002, though the text itself has 10001 characters; the line end alone
  // takes it from one over the limit to two. The meter still shows the 8 of the previous text.
  editor.editor()->setPlainText(QString(5000, u'x') + u'\n' + QString(5000, u'x'));
  EXPECT_EQ(editor.countText(), QStringLiteral("Count: (10002)"));
  EXPECT_EQ(editor.meterValue(), 8) << "past the limit the meter keeps its last value";
  editor.UpdateProfile();
  ASSERT_EQ(openBoxes().size(), 1);
  EXPECT_EQ(openBoxes().first()->text(),
            QStringLiteral("Profile Limit is 10000 characters...\r\nCurrent Size is 10002"));
  closeBoxes();
  EXPECT_TRUE(sender.sent.isEmpty());

  editor.show();
  editor.editor()->setPlainText(QStringLiteral("<b>me</b>\nsecond"));
  editor.Preview();
  ASSERT_EQ(preview.size(), 1);
  // The update is still running when the call returns, so the payload and the hidden window are
  // checked after the wait.
  editor.UpdateProfile();
  EXPECT_TRUE(editor.updating());
  ASSERT_TRUE(waitUntil([&] { return !editor.updating(); }));
  EXPECT_EQ(payloadsOf(sender, 2, 10), QList<QByteArray>{"<b>me</b>\r\nsecond"});
  EXPECT_FALSE(editor.isVisible());

  editor.ClearAndClose();
  EXPECT_TRUE(editor.editor()->toPlainText().isEmpty());
  Clock::setScale(1);
}

TEST_F(ProfileWindows, LinksActByTheirIdAndTheWindowNeverNavigates) {
  ChatProfile window(QStringLiteral("Ann&Co"), ChatProfile::Start::Viewer, &settings);
  EXPECT_EQ(window.heading(), QStringLiteral("Ann&Co's Profile."));
  // The title doubles the "&" while the heading inside the window shows it as typed.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Ann&&Co's Profile."));
  window.resize(500, 400);
  window.show();
  // Two links carry an id and the third has none, so the id lookup must give an empty string for
  // "file".
  window.ShowProfile(
      QStringLiteral("<p><a id='radio' href='http://radio.example/stream'>radio</a> "
                     "<a id='nick' href='http://example.org/nick'>nick</a> "
                     "<a href='file:///etc/passwd'>file</a></p>"));
  QSignalSpy radio(&window, &ChatProfile::radioRequested);
  LinkRecorder opened({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")});
  // The id of the link under each word.
  const QString text = window.view()->toPlainText();
  for (const char *word : {"radio", "nick", "file"}) {
    QTextCursor cursor(window.view()->document());
    // One character into the word, so that the point measured lies on the link and not at its
    // edge.
    cursor.setPosition(text.indexOf(QLatin1String(word)) + 1);
    const QPoint at = window.view()->cursorRect(cursor).center();
    const QString expected = QLatin1String(word) == QLatin1String("file") ? QString() : QLatin1String(word);
    EXPECT_EQ(window.linkIdAt(at), expected) << word;
  }
  // Of the three clicks the radio link alone emits the signal, with its address. The recorder
  // covers http as well as file, so the nick link must not open anything outside either.
  window.LinkClicked(QStringLiteral("radio"), QUrl(QStringLiteral("http://radio.example/stream")));
  window.LinkClicked(QStringLiteral("nick"), QUrl(QStringLiteral("http://example.org/nick")));
  window.LinkClicked(QString(), QUrl(QStringLiteral("file:///etc/passwd")));
  ASSERT_EQ(radio.size(), 1);
  EXPECT_EQ(radio.first().first().toUrl(), QUrl(QStringLiteral("http://radio.example/stream")));
  EXPECT_TRUE(opened.opened.isEmpty()) << "a file link never leaves the window";
  EXPECT_EQ(window.view()->contextMenuPolicy(), Qt::NoContextMenu);
  // With openLinks off the text view does not follow a link by itself, which leaves the decision
  // to LinkClicked().
  EXPECT_FALSE(window.view()->openLinks());
}
