// The room list, the room creation dialog and the smiley picker, driven as
// a member would.

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/twips.h"
#include "rooms/joinrequests.h"
#include "rooms/windows/chatcreate.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatsmile.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/keyboardtaker.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Skips hidden boxes, because a closed one can remain among the top-level widgets until it is
// deleted.
QList<QMessageBox *> boxes() {
  QList<QMessageBox *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out.append(box);
  return out;
}

void closeBoxes() {
  for (QMessageBox *box : boxes()) box->close();
}

// The scale is shared by the whole process, so the destructor puts it back for the tests that
// follow. At 0.1 the progress before a join or a creation takes a tenth of its time.
struct FastClock {
  FastClock() { Clock::setScale(0.1); }
  ~FastClock() { Clock::setScale(1.0); }
};

// A listing as the server writes it.
in::RoomListing listing(const QList<QStringList> &records) {
  // Byte 1 separates the fields and byte 2 ends each record, in the Windows-1252 encoding. No
  // records give an empty payload, which must parse as a listing without rooms.
  QByteArray payload;
  for (const QStringList &r : records) payload += cp1252::toWire(r.join(QChar(1))) + '\x02';
  return in::RoomListing::parse(payload).value.value();
}

// A room list over a recording sender, its hooks noted.
struct List {
  // The services hold pointers to this object and its sender, so a List must stay where it was
  // built and outlive the window.
  List() {
    ChatJoin::Services &s = services;
    s.sender = &sender;
    // Room names match in any letter case, so "busy" in joined stands for the listed "Busy".
    s.isInRoom = [this](const QString &room) { return joined.contains(room, Qt::CaseInsensitive); };
    s.showAlreadyInRoom = [this](const QString &room) { alreadyIn << room; };
    s.passwordPrompt = [this] {
      // Made at the first request and kept while it lives; the QPointer turns null when the prompt
      // is deleted, and the next request then makes a new one.
      if (!prompt) prompt = new ChatPassword(&sender);
      return prompt.data();
    };
    s.openCreate = [this] { ++createOpened; };
    // On the heap, since the window deletes itself once closed. The tests see that by the QPointer
    // turning null.
    window = new ChatJoin(s);
  }
  // A fresh window after the last one closed.
  void reopen() { window = new ChatJoin(services); }
  ~List() {
    // Deleting through a null QPointer does nothing, so this holds whether or not the window has
    // already gone. It must run before the members go, because both windows use the sender.
    delete window.data();
    delete prompt.data();
    closeBoxes();
  }
  QTreeView *rows() const { return window->list(); }
  QStringList column(int c) const {
    QStringList out;
    for (int i = 0; i < window->rowCount(); ++i) out << window->cellText(i, c);
    return out;
  }
  void select(const QString &name) {
    const int row = window->findRow(name);
    // An ASSERT returns from this function alone: a missing room is reported, but the calling test
    // runs on with the row chosen before.
    ASSERT_GE(row, 0) << name.toStdString();
    window->setCurrentRow(row);
  }

  // Declared first and so destroyed last: the window's settings have the temporary home for as
  // long as the list exists.
  TempHome home;
  ChatJoin::Services services;
  RecordingSender sender;
  QStringList joined;
  QStringList alreadyIn;
  int createOpened = 0;
  QPointer<ChatPassword> prompt;
  QPointer<ChatJoin> window;
};

// The fields are the user count, the name, whether a password is needed, the topic, and whether a
// member made the room. Den has both flags set, so it shows as "*User* Occupied" and asks for a
// password.
const QList<QStringList> kRooms = {
    {"0", "Lobby", "False", "Welcome", "False"},  {"1000", "Huge", "False", "", "False"},
    {"12", "Den", "True", "<b>hush</b>", "True"}, {"150", "Busy", "False", "", "False"},
    {"9", "Nine", "False", "", "True"},           {"0", "Empty Den", "True", "", "True"},
};

}  // namespace

TEST(ChatJoin, AListingFillsSortedByKindAndUsersAndSelectsTheFirstRow) {
  List l;
  l.window->FillRoomList(listing(kRooms));
  EXPECT_FALSE(l.window->isVisible()) << "a listing never shows the list";
  EXPECT_EQ(l.window->windowTitle(), QStringLiteral("Channel List."));
  EXPECT_EQ(l.column(rooms::kNameColumn), QStringList({"Huge", "Busy", "Nine", "Lobby", "Den", "Empty Den"}));
  // The key is a digit for the kind followed by the user count padded to three digits: 9 and 150
  // give 9150, 8 and 9 give 8009. It has to sort as a number, largest first; as text, 9150 would
  // come before 91000.
  EXPECT_EQ(l.column(rooms::kSortColumn), QStringList({"91000", "9150", "8009", "7000", "4012", "2000"}));
  EXPECT_EQ(l.column(rooms::kTypeColumn), QStringList({"Public Occupied", "Public Occupied", "User Occupied",
                                                       "Public Empty", "*User* Occupied", "*User* Empty"}));
  EXPECT_EQ(l.column(rooms::kTopicColumn)[4], "<b>hush</b>") << "the topic shows as typed";
  EXPECT_EQ(l.window->rowIcon(4), rooms::RoomIcon::Protected);
  EXPECT_EQ(l.window->rowIcon(3), rooms::RoomIcon::EmptyPublic);
  // The first row is chosen after sorting, so this is Huge and not Lobby, which came first in the
  // listing.
  EXPECT_EQ(l.window->currentRow(), 0);
  EXPECT_TRUE(l.rows()->isColumnHidden(rooms::kSortColumn));

  // The first header click turns the order ascending; the next listing goes
  // back to the key, still ascending.
  l.rows()->header()->sectionClicked(rooms::kUsersColumn);
  // The counts sort as numbers too; as text, 1000 would stand before 12.
  EXPECT_EQ(l.column(rooms::kUsersColumn), QStringList({"0", "0", "9", "12", "150", "1000"}));
  l.window->FillRoomList(listing(kRooms));
  // Sorted by the key again but still ascending, so the lowest key, 2000, comes first.
  EXPECT_EQ(l.column(rooms::kNameColumn).first(), "Empty Den");
  l.window->FillRoomList(listing({}));
  EXPECT_EQ(l.window->rowCount(), 0);
  EXPECT_EQ(l.window->currentRow(), -1);
  EXPECT_TRUE(l.sender.sent.isEmpty());
}

TEST(ChatJoin, JoinGoesToTheRowChosenAtTheClickAfterTheProgress) {
  FastClock fast;
  // A room without a password is asked for as soon as the progress ends. One with a password sends
  // nothing then and opens the prompt instead.
  const struct {
    const char *room;
    QList<OutMessage> sent;
    const char *prompted;
  } cases[] = {{"Busy", {out::RoomJoin(QStringLiteral("Busy"))}, nullptr}, {"Den", {}, "Den"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.room);
    List l;
    l.window->FillRoomList(listing(kRooms));
    l.window->show();
    l.select(QString::fromLatin1(c.room));
    l.window->findChild<QPushButton *>(QStringLiteral("XPButton4"))->click();
    ASSERT_TRUE(l.window->joining());
    EXPECT_TRUE(l.rows()->isHidden());
    EXPECT_FALSE(l.window->findChild<QPushButton *>(QStringLiteral("XPButton3"))->isEnabled());
    EXPECT_EQ(l.window->progressText(), QStringLiteral("Please Wait...(0%)"));
    // A listing meanwhile selects another first row; the join stays.
    l.window->FillRoomList(listing(kRooms));
    // A second join during the progress must neither restart it nor send early.
    l.window->Join();
    EXPECT_TRUE(l.sender.sent.isEmpty());
    // Covers both endings: for Den the window goes, for Busy it stays and just stops joining.
    ASSERT_TRUE(waitUntil([&] { return !l.window || !l.window->joining(); }));
    EXPECT_EQ(l.sender.sent, c.sent);
    if (!c.prompted) {
      EXPECT_FALSE(l.prompt);
      // The list keeps the keyboard until the room's window takes it.
      ASSERT_TRUE(l.window && l.window->isVisible()) << "the list went before the room came";
      // Another window takes the keyboard, as the room's own would, and that lets the list close.
      // The result is kept in a variable so that the window lives through the wait.
      const auto taker = takeTheKeyboard();
      EXPECT_TRUE(waitUntil([&] { return !l.window; }));
      continue;
    }
    // Here the list closes without waiting for a room, since the password prompt takes its place.
    ASSERT_TRUE(waitUntil([&] { return !l.window; }));
    ASSERT_TRUE(l.prompt);
    EXPECT_TRUE(l.prompt->isVisible());
    EXPECT_EQ(l.prompt->name(), QLatin1String(c.prompted));
    EXPECT_FALSE(l.prompt->isTable());
    auto *text = l.prompt->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QTest::keyClicks(text, QStringLiteral("pw "));
    QTest::keyClick(text, Qt::Key_Return);
    // The trailing blank reaches the server, because it may be part of the password.
    EXPECT_EQ(l.sender.sent, QList<OutMessage>{out::RoomJoin(QStringLiteral("Den"), QStringLiteral("pw "))});
  }
}

// The list hidden and shown again, filled while hidden, as the menu item
// does: the rows, the row chosen, its selection and the scroll place come
// back as they were, and the keys and a double click work on them.
TEST(ChatJoin, HidingAndShowingKeepsTheChosenRowAndTheScrollPlace) {
  FastClock fast;
  QList<QStringList> many;
  // The counts fall from 1000 to 501 as the names rise, so the sorted order is the order built
  // here and row 300 is Room300.
  for (int i = 0; i < 500; ++i)
    many.append({QString::number(1000 - i), QStringLiteral("Room%1").arg(i, 3, 10, QChar('0')), "False", "",
                 "False"});
  List l;
  l.window->FillRoomList(listing(many));
  l.window->show();
  QTreeView *view = l.rows();
  // Gives the current row and the selected row, or -1 unless exactly one is selected. Qt keeps the
  // two apart, so a list could show one row as chosen while the keys work from another.
  const auto chosen = [&] {
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    return std::pair(view->currentIndex().row(), selected.size() == 1 ? selected.first().row() : -1);
  };
  ASSERT_EQ(view->model()->rowCount(), 500);
  EXPECT_EQ(chosen(), std::pair(0, 0));

  view->setFocus();
  view->setCurrentIndex(view->model()->index(300, 1));
  view->scrollTo(view->currentIndex(), QAbstractItemView::PositionAtCenter);
  const int scroll = view->verticalScrollBar()->value();
  // At zero, a list that forgot its place would still pass the comparison below.
  ASSERT_GT(scroll, 0);
  l.window->hide();
  // The chosen row can be read while the list is hidden.
  EXPECT_EQ(l.window->currentRow(), 300);
  l.window->show();
  EXPECT_EQ(chosen(), std::pair(300, 300));
  EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
  // Moving from 300 to 301 shows that the view itself has its row back; a lost current index would
  // start again elsewhere.
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(l.window->currentRow(), 301);
  EXPECT_EQ(chosen(), std::pair(301, 301));

  // A listing while hidden chooses the first row and shows from the top.
  l.window->hide();
  l.window->FillRoomList(listing(many));
  EXPECT_EQ(l.window->currentRow(), 0);
  l.window->show();
  EXPECT_EQ(chosen(), std::pair(0, 0));
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);

  // Taking the row under the middle of the viewport means it is in sight, so the clicks land on it
  // without scrolling.
  const QModelIndex target = view->indexAt(view->viewport()->rect().center());
  ASSERT_TRUE(target.isValid());
  // Read before the double click, as the window closes once the join is through.
  const QString room = l.window->cellText(target.row(), rooms::kNameColumn);
  const QPoint at = view->visualRect(target).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(l.window->currentRow(), target.row());
  // A double click joins just as the button does, with the progress first, hence the wait for the
  // request.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(waitUntil([&] { return !l.sender.sent.isEmpty(); }));
  EXPECT_EQ(l.sender.sent, QList<OutMessage>{out::RoomJoin(room)});
  const auto taker = takeTheKeyboard();
  EXPECT_TRUE(waitUntil([&] { return !l.window; }));
}

TEST(ChatJoin, ARoomAlreadyJoinedIsShownAndNothingIsSent) {
  List l;
  // Lower case on purpose, while the listing says "Busy": the name handed on below is the listed
  // one.
  l.joined = {QStringLiteral("busy")};
  l.window->FillRoomList(listing(kRooms));
  l.window->show();
  // Takes the choice away again, as filling the list has already chosen the first row.
  l.window->setCurrentRow(-1);
  l.window->Join();
  EXPECT_FALSE(l.window->joining()) << "no row chosen, no join";
  l.select(QStringLiteral("Busy"));
  l.window->Join();
  // No room window is on its way, so the list closes by itself without another window taking the
  // keyboard.
  ASSERT_TRUE(waitUntil([&] { return !l.window; }));
  EXPECT_EQ(l.alreadyIn, QStringList{"Busy"});
  EXPECT_TRUE(l.sender.sent.isEmpty());
}

TEST(ChatJoin, RefreshCreateAndTheWidthsKeptOnClose) {
  List l;
  l.window->FillRoomList(listing(kRooms));
  l.window->show();
  l.window->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  // Refresh empties the rows at once, before an answer comes, and the buttons stay usable so that
  // a lost answer does not lock the list.
  EXPECT_EQ(l.window->rowCount(), 0);
  EXPECT_EQ(l.sender.sent, QList<OutMessage>{out::RoomGetList()});
  for (const char *name : {"XPButton1", "XPButton2", "XPButton3", "XPButton4"})
    EXPECT_TRUE(l.window->findChild<QPushButton *>(QLatin1String(name))->isEnabled()) << name;

  l.window->resize(50, 300);
  // At 15 twips to a pixel, 4185 is 279 pixels, so the 50 asked for above is not granted.
  EXPECT_GE(l.window->width(), twips::toPixels(4185));
  l.rows()->setColumnWidth(rooms::kNameColumn, 222);
  // Escape closes the list, and closing is what saves the widths.
  QTest::keyClick(l.rows(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !l.window; }));
  // Widths are stored in twips: 222 pixels become 3330. The settings use 2 for the name column and
  // 5 for the hidden key, whose width is stored as 0.
  EXPECT_EQ(ChatSettings::columnWidth(ChatSettings::ColumnList::Join, 2), 222 * 15);
  EXPECT_EQ(ChatSettings::columnWidth(ChatSettings::ColumnList::Join, 5), 0) << "the hidden key column";

  l.reopen();
  // 3330 twips read back as 222 pixels, so a width survives closing and reopening without
  // drifting.
  EXPECT_EQ(l.rows()->columnWidth(rooms::kNameColumn), 222);
  l.window->show();
  l.window->findChild<QPushButton *>(QStringLiteral("XPButton3"))->click();
  ASSERT_TRUE(waitUntil([&] { return !l.window; }));
  // Create closes the list and calls its hook once; the list does not build the dialog itself.
  EXPECT_EQ(l.createOpened, 1);
}

TEST(ChatCreate, RefusalsKeepTheDialogAndCreateSendsOnceAfterTheProgress) {
  FastClock fast;
  // The first row breaks two rules, a missing password and a colon in the name, and the password
  // message wins.
  const struct {
    const char *name;
    bool isPass;
    const char *password;
    const char *topic;
    const char *refusal;  // null: created
    OutMessage sent;
  } cases[] = {
      {"Our:Den", true, "", "x", "Please enter a password or un-select the password option!", {}},
      {"Our;Den", false, "", "x", "Channel Name Can't Contain {:} or (;) Characters!", {}},
      {"Denned", true, "a:b", "x", "Channel Password Can't Contain {:} Characters!", {}},
      {"  Hideout  ", true, " s3 ", " Quiet\nplease: ok ", nullptr,
       out::RoomCreate("Hideout", " s3 ", "Quiet\r\nplease: ok")},
      // Typed and switched off again: no password goes.
      {"Open Den", false, "typed", "", nullptr, out::RoomCreate("Open Den", "", "")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    RecordingSender sender;
    QPointer<ChatCreate> dialog = new ChatCreate(nullptr, &sender);
    dialog->show();
    dialog->findChild<QLineEdit *>(QStringLiteral("ChanName"))->setText(QString::fromLatin1(c.name));
    dialog->findChild<QPlainTextEdit *>(QStringLiteral("ChanTopic"))
        ->setPlainText(QString::fromLatin1(c.topic));
    auto *isPass = dialog->findChild<QCheckBox *>(QStringLiteral("IsPass"));
    auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("ChanPass"));
    // Ticked in every row first, so that the field is enabled when the text goes in. Unticking
    // then disables the field but keeps the text, and the last row shows that such a password is
    // not sent.
    isPass->setChecked(true);
    EXPECT_TRUE(password->isEnabled());
    password->setText(QString::fromLatin1(c.password));
    isPass->setChecked(c.isPass);
    EXPECT_EQ(password->isEnabled(), c.isPass);
    EXPECT_EQ(password->text(), QString::fromLatin1(c.password)) << "the text stays";
    dialog->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
    if (c.refusal) {
      // click() has returned while the box is still open. A box run with exec() would block here
      // and the test could not read it.
      const QList<QMessageBox *> shown = boxes();
      ASSERT_EQ(shown.size(), 1);
      EXPECT_EQ(shown[0]->text(), QLatin1String(c.refusal));
      EXPECT_EQ(shown[0]->windowTitle(), QStringLiteral("Tavemo Chat Service"));
      EXPECT_FALSE(dialog->creating());
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(sender.sent.isEmpty());
      closeBoxes();
      // A refused dialog stays open for another try, so the test has to delete it.
      delete dialog.data();
      continue;
    }
    EXPECT_TRUE(dialog->creating());
    EXPECT_EQ(dialog->heading(), QStringLiteral("Creating...(0%)"));
    // A second press during the progress sends nothing more.
    dialog->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
    // Without join requests set, the dialog closes itself once the request is sent.
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    // One entry despite two presses. In the Hideout row the name and topic lose their outer
    // blanks, the line break becomes CR LF, and the password keeps both its blanks.
    EXPECT_EQ(sender.sent, QList<OutMessage>{c.sent});
    EXPECT_TRUE(boxes().isEmpty());
  }
}

// Asked for as a join, the form stays until the place has the keyboard:
// Create pressed again meanwhile, by click or by key, asks nothing more.
TEST(ChatCreate, AFormThatStaysForItsPlaceSendsItsRequestOnce) {
  FastClock fast;
  TempHome home;
  RecordingSender sender;
  JoinRequests joins;
  QPointer<ChatCreate> dialog = new ChatCreate(nullptr, &sender);
  // This makes the form stay after sending, until another window has the keyboard. No window takes
  // it in this test, so the form is still there for the second tries.
  dialog->setJoinRequests(&joins);
  dialog->show();
  dialog->findChild<QLineEdit *>(QStringLiteral("ChanName"))->setText(QStringLiteral("Hideout"));
  auto *create = dialog->findChild<QPushButton *>(QStringLiteral("XPButton1"));
  create->click();
  // Waits for the request and not for the dialog to go, which would not happen here.
  ASSERT_TRUE(waitUntil([&] { return !sender.sent.isEmpty(); }));
  ASSERT_TRUE(dialog) << "stays for the keyboard";
  EXPECT_FALSE(create->isEnabled());
  create->click();
  // A disabled button ignores click(), so the press above does not reach the dialog's own guard.
  // This direct call does, as a key shortcut might.
  dialog->Create();
  // Editing the name normally decides whether Create is enabled. "Hideout2" is long enough, so the
  // button would come back if the request already sent were not taken into account.
  dialog->findChild<QLineEdit *>(QStringLiteral("ChanName"))->setText(QStringLiteral("Hideout2"));
  EXPECT_FALSE(create->isEnabled()) << "a name typed after does not offer it again";
  EXPECT_FALSE(dialog->creating()) << "no second progress toward a second request";
  EXPECT_EQ(sender.sent, QList<OutMessage>{out::RoomCreate("Hideout", "", "")});
  // The form is still waiting for a keyboard change that does not come, so the test removes it.
  delete dialog.data();
}

TEST(ChatCreate, CreateWaitsForSixCharactersWithoutBlanksAndBoxesKeepTheirBounds) {
  TempHome home;
  RecordingSender sender;
  ChatCreate dialog(nullptr, &sender);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Tavemo Channel."));
  EXPECT_EQ(dialog.heading(), QStringLiteral("Create User Channel."));
  auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("ChanName"));
  auto *create = dialog.findChild<QPushButton *>(QStringLiteral("XPButton1"));
  // The button follows the trimmed name, so "Denny " with its five letters does not enable it.
  const struct {
    const char *name;
    bool enabled;
  } cases[] = {{"  Denned  ", true}, {"Denny ", false}, {"      ", false}, {"", false}};
  for (const auto &c : cases) {
    name->setText(QString::fromLatin1(c.name));
    EXPECT_EQ(create->isEnabled(), c.enabled) << c.name;
  }
  name->clear();
  // Typed key by key, so the limit of 25 is met as a member would meet it; the last five are
  // dropped.
  QTest::keyClicks(name, QString(30, u'n'));
  EXPECT_EQ(name->text().size(), 25);
  auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("ChanPass"));
  // The password option is off, and a disabled field takes no keys.
  password->setEnabled(true);
  QTest::keyClicks(password, QString(20, u'p'));
  EXPECT_EQ(password->text().size(), 15);
  auto *topic = dialog.findChild<QPlainTextEdit *>(QStringLiteral("ChanTopic"));
  // QPlainTextEdit has no length limit of its own, so the dialog cuts the text to 60 itself, even
  // when it is set from code.
  topic->setPlainText(QString(70, u't'));
  EXPECT_EQ(topic->toPlainText().size(), 60);
  // The 58 letters and a break counted as two make 60, so "xy" is cut. Counting it as two matches
  // the CR LF that goes to the server.
  topic->setPlainText(QString(58, u't') + QStringLiteral("\nxy"));
  EXPECT_EQ(topic->toPlainText(), QString(58, u't') + u'\n') << "a line break counts two";
}

namespace {

// Notes each call as one line of text and answers with ownerThere. False plays an owner that no
// longer exists, which the picker must tell apart from a smiley that was delivered.
struct Owners : SmileyOwners {
  bool SendSmiley(const SmileyAim &aim, const QString &code) override {
    sent << QStringLiteral("send %1 %2 %3").arg(int(aim.owner)).arg(aim.ref).arg(aim.target) + ' ' + code;
    return ownerThere;
  }
  bool InsertSmiley(const SmileyAim &aim, const QString &code) override {
    sent << QStringLiteral("insert %1 %2 %3").arg(int(aim.owner)).arg(aim.ref).arg(aim.target) + ' ' + code;
    return ownerThere;
  }
  QStringList sent;
  bool ownerThere = true;
};

}  // namespace

// Nine columns stand 675 twips apart and the rows 630 apart. For cell 53, 52 places after the
// first make five full rows and seven columns: 45 + 7 * 675 = 4770 and 315 + 5 * 630 = 3465. Cell
// 0 takes the last place of the sixth row. Cell 54 does not exist and gives an empty rectangle and
// no code.
TEST(ChatSmile, TheGridRunsLeftToRightWithTheCloseCellLast) {
  const struct {
    int cell;
    QRect twips;
    const char *code, *hover;
  } cases[] = {
      {1, {45, 315, 645, 600}, ";1", "( ;1 )"},    {9, {5445, 315, 645, 600}, ";9", "( ;9 )"},
      {10, {45, 945, 645, 600}, ";10", "( ;10 )"}, {53, {4770, 3465, 645, 600}, ";53", "( ;53 )"},
      {0, {5445, 3465, 645, 600}, "", "( N/A )"},  {54, {}, "", "( N/A )"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(smileygrid::cellRect(c.cell), c.twips) << c.cell;
    EXPECT_EQ(smileygrid::code(c.cell), QLatin1String(c.code)) << c.cell;
    EXPECT_EQ(smileygrid::hoverText(c.cell), QLatin1String(c.hover)) << c.cell;
  }
}

TEST(ChatSmile, ButtonsSendOrInsertForTheLastOwnerAndHideThePicker) {
  Owners owners;
  ChatSmile::Services s;
  s.owners = &owners;
  // Each picture is made from its number, so the last cell having one shows that the grid was
  // filled to its end.
  s.picture = [](int n) {
    QPixmap p(16, 16);
    p.fill(QColor(n, 0, 0));
    return p;
  };
  ChatSmile picker(s);
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Chat Smileys...."));
  EXPECT_EQ(picker.hoverText(), QStringLiteral("( N/A )"));
  ASSERT_NE(picker.cell(53), nullptr);
  EXPECT_FALSE(picker.cell(53)->pixmap().isNull());

  // Sets who gets the next smiley, moves the picker and shows it, so one picker serves every owner
  // in turn.
  picker.SetSmileTarget({SmileyAim::Owner::Room, 3, QStringLiteral("Lobby")}, QPoint(40, 50));
  EXPECT_TRUE(picker.isVisible());
  EXPECT_EQ(picker.pos(), QPoint(40, 50));
  // Compared with a margin, as the opacity is a fraction of 255 and need not come back exactly.
  EXPECT_NEAR(picker.windowOpacity(), 230 / 255.0, 0.01);
  QTest::mouseMove(picker.cell(12));
  EXPECT_EQ(picker.hoverText(), QStringLiteral("( ;12 )"));
  // The frame marks the cell under the mouse, and the others stay plain.
  EXPECT_EQ(picker.cell(12)->frameShape(), QFrame::Box);
  EXPECT_EQ(picker.cell(1)->frameShape(), QFrame::NoFrame);
  QTest::mouseClick(picker.cell(12), Qt::LeftButton);
  EXPECT_FALSE(picker.isVisible());

  // A conversation keeps the last target name; a right click inserts.
  picker.SetSmileTarget({SmileyAim::Owner::Private, 2, {}}, QPoint(0, 0));
  // The target passed was empty, so the name from the room before is kept; the record at the end
  // reads "insert 1 2 Lobby ;7".
  QTest::mouseClick(picker.cell(7), Qt::RightButton);
  EXPECT_FALSE(picker.isVisible());

  // A table that has gone leaves the picker up; cell 0 only hides it.
  picker.SetSmileTarget({SmileyAim::Owner::Table, 0, QStringLiteral("Fun")}, QPoint(0, 0));
  owners.ownerThere = false;
  // The owner answers false, so the picker stays up and the member can choose again.
  QTest::mouseClick(picker.cell(5), Qt::LeftButton);
  EXPECT_TRUE(picker.isVisible());
  QTest::mouseClick(picker.cell(0), Qt::LeftButton);
  EXPECT_FALSE(picker.isVisible());
  // Three entries for four clicks: cell 0 reaches no owner. The first number is the kind of owner,
  // 0 for a room, 1 for a conversation and 2 for a table, followed by its reference and target.
  EXPECT_EQ(owners.sent, QStringList({"send 0 3 Lobby ;12", "insert 1 2 Lobby ;7", "send 2 0 Fun ;5"}));

  // The close box only hides it.
  picker.SetSmileTarget({SmileyAim::Owner::Room, 3, QStringLiteral("Lobby")}, QPoint(0, 0));
  // The picker is a local variable here and is meant to be shown again, so closing must hide it
  // and not delete it.
  picker.close();
  EXPECT_FALSE(picker.isVisible());
}
