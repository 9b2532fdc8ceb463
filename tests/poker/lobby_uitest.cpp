// The way to a table: the table list, the creation dialog, the invitation
// prompts and the password prompt they share, driven as a member would.

#include "connection/outpoker.h"
#include "foundation/chatsettings.h"
#include "foundation/twips.h"
#include "poker/windows/gamecreatetable.h"
#include "poker/windows/gameinvite.h"
#include "poker/windows/gamelist.h"
#include "poker/windows/lobbyhandlers.h"
#include "poker/windows/tablelobby.h"
#include "rooms/windows/chatpassword.h"
#include "support/testhelpers.h"
#include "support/ui/keyboardtaker.h"
#include "tablefixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "foundation/windows/notices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Joins the four fields of one table row with 0x01. listing() then joins the rows with 0x02, so
// neither byte may occur inside a field.
QByteArray listingRow(const char *players, const char *name, const char *description, const char *flag) {
  return joined({players, name, description, flag}, '\x01');
}

// Separates the three fields with NUL bytes. Starting from a QByteArray matters: each '\0' is
// appended as a byte and the rest follows it. invitation("Fun", "Bob", "True") gives 3 + 1 + 3 + 1
// + 4 = 12 bytes.
QByteArray invitation(const char *table, const char *inviter, const char *flag) {
  return QByteArray(table) + '\0' + inviter + '\0' + flag;
}

// Collects the message boxes visible anywhere in the application, not just those of one lobby. A
// box left open by an earlier case would therefore upset a later count.
QList<QMessageBox *> boxes() {
  QList<QMessageBox *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out.append(box);
  return out;
}

// Walks the list boxes() has already built, so closing a box cannot disturb the iteration over
// top-level widgets.
void closeBoxes() {
  for (QMessageBox *box : boxes()) box->close();
}

// A lobby over test tables, its list and prompts reached as the program does.
struct Lobby {
  // Fills the services with pointers into this object and lambdas that capture this, so a Lobby
  // has to stay where it was built. The default nick matches the Ann seated in the tables the
  // tests open.
  explicit Lobby(const QString &nick = QStringLiteral("Ann")) : tables(nick) {
    TableLobby::Services s;
    s.session = &tables.session;
    s.settings = &settings;
    s.sender = &tables.sender;
    s.tables = &tables;
    // Reads the member at the moment of the call, so a test can switch mainShown after
    // construction and the lobby sees the new value.
    s.mainShown = [this] { return mainShown; };
    s.playSound = [this](int e) { tables.sounds.append(e); };
    s.markToolWindow = [this](ToolWindow kind) { marks.append(kind); };
    lobby = std::make_unique<TableLobby>(s);
    registerLobbyHandlers(tables.dispatcher, *lobby);
  }
  // Runs before the members are destroyed, so the boxes close while the lobby and tables still
  // exist. It also clears the screen for the next case, which counts boxes from zero.
  ~Lobby() { closeBoxes(); }

  // An empty list of rows makes a listing with no tables, which clears the window instead of
  // leaving the old rows.
  void listing(const QList<QByteArray> &rows) { tables.receive(4, joined(rows, '\x02')); }
  void invite(const QByteArray &payload) { tables.receive(16, payload); }
  QList<OutMessage> &sent() { return tables.sender.sent; }
  // Goes through tableList(), which gives a new window once the previous one is gone. Code that
  // must not create one asks loadedTableList() instead.
  QTreeView *rows() { return lobby->tableList()->list(); }
  // Reads the cells in the order the rows are shown, so comparing the result checks both the
  // contents and the sorting.
  QStringList column(int c) {
    QStringList out;
    for (int i = 0; i < lobby->tableList()->rowCount(); ++i) out << lobby->tableList()->cellText(i, c);
    return out;
  }
  // The assertion returns from this helper alone, not from the calling test. After a failed lookup
  // the test runs on with the selection unchanged.
  void select(const QString &name) {
    const int row = lobby->tableList()->findRow(name);
    ASSERT_GE(row, 0) << name.toStdString();
    lobby->tableList()->setCurrentRow(row);
  }
  // Finds the first visible password prompt in the whole application, or gives null when there is
  // none. Callers check for null before using it.
  ChatPassword *prompt() const {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *p = qobject_cast<ChatPassword *>(w); p && p->isVisible()) return p;
    return nullptr;
  }

  // Members are destroyed in reverse order, so lobby goes first, while the tables, settings and
  // marks that its services point to are still alive. Keep lobby last.
  TestTables tables;
  ChatSettings settings{nullptr, nullptr};
  bool mainShown = true;
  QList<ToolWindow> marks;
  std::unique_ptr<TableLobby> lobby;
};

}  // namespace

TEST(TableList, AListingFillsTheRowsHiddenAndHeaderClicksSortThem) {
  Lobby l;
  // The rows arrive in neither player nor name order, so the fixed order checked below must come
  // from sorting. The empty last row adds nothing: three rows are expected from four entries.
  l.listing({listingRow("5", "Den", "Quiet one", "True"), listingRow("8", "alpha", "", "False"),
             listingRow("0", "Gamma", "  ", "False"), ""});
  gameList *list = l.lobby->loadedTableList();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list->windowTitle(), QStringLiteral("Tavemo Texas Hold'em Tables"));
  // Fullest first.
  EXPECT_EQ(l.column(0), (QStringList{"8/8", "5/8", "0/8"}));
  EXPECT_EQ(l.column(2), (QStringList{"No Description", "Quiet one", "No Description"}));
  EXPECT_EQ(l.column(3), (QStringList{"200", "300", "108"}));
  QList<int> icons;
  for (int i = 0; i < 3; ++i) icons << list->rowIcon(i);
  // In row order these are alpha, 8/8 and unflagged, with 3; Den, 5/8 and flagged, with 2; Gamma,
  // 0/8 and unflagged, with 1.
  EXPECT_EQ(icons, (QList<int>{3, 2, 1}));
  EXPECT_TRUE(l.rows()->isColumnHidden(3));

  // One click sorts a column one way, the next the other way, letter case aside.
  l.rows()->header()->sectionClicked(1);
  EXPECT_EQ(l.column(1), (QStringList{"alpha", "Den", "Gamma"}));
  l.rows()->header()->sectionClicked(1);
  EXPECT_EQ(l.column(1), (QStringList{"Gamma", "Den", "alpha"}));
  // A new listing keeps the order; an empty one empties the list.
  l.listing({listingRow("1", "beta", "", "False"), listingRow("2", "Zed", "", "False")});
  // Descending order without regard to case puts Zed before beta. By character code, beta would
  // come first.
  EXPECT_EQ(l.column(1), (QStringList{"Zed", "beta"}));
  l.listing({});
  EXPECT_EQ(l.lobby->tableList()->rowCount(), 0);
  EXPECT_TRUE(l.sent().isEmpty());
}

TEST(TableList, JoinSendsTheNameOrAsksForThePasswordOnceTheProgressEnds) {
  const struct {
    const char *name;
    bool isProtected;
  } cases[] = {{"Open Table", false}, {"Den", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Lobby l;
    l.listing({listingRow("3", "Open Table", "", "False"), listingRow("5", "Den", "", "True")});
    gameList *list = l.lobby->tableList();
    list->show();
    l.select(QString::fromLatin1(c.name));
    // The window deletes itself after closing, so its end is watched through a QPointer, which
    // turns null. The plain pointer must not be used after that.
    QPointer<gameList> alive = list;
    list->findChild<QPushButton *>(QStringLiteral("XPButton4"))->click();
    // The progress starts within the click itself, so these checks run before the event loop can
    // advance it. They pin the state at 0%: rows hidden, Create disabled and nothing sent yet.
    ASSERT_TRUE(list->joining());
    EXPECT_TRUE(l.rows()->isHidden());
    EXPECT_FALSE(list->findChild<QPushButton *>(QStringLiteral("XPButton3"))->isEnabled());
    EXPECT_EQ(list->progressText(), QStringLiteral("Please Wait...(0%)"));
    EXPECT_TRUE(l.sent().isEmpty());
    if (!c.isProtected) {
      ASSERT_TRUE(waitUntil([&] { return !l.sent().isEmpty(); }));
      EXPECT_EQ(l.sent(), QList<OutMessage>{out::TableJoin(QStringLiteral("Open Table"))});
      EXPECT_EQ(l.prompt(), nullptr);
      // The list keeps the keyboard until the table's window takes it.
      ASSERT_TRUE(alive && alive->isVisible()) << "the list went before the table came";
      // Held in a variable so that what takes the keyboard lives through the wait below. As a
      // discarded temporary it would be gone before the list could react.
      const auto taker = takeTheKeyboard();
      EXPECT_TRUE(waitUntil([&] { return !alive; }));
      continue;
    }
    // Unlike the unprotected case, the list goes without waiting for another window, because the
    // password prompt takes over from it.
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    // The prompt sends the join, with the password typed, untrimmed.
    EXPECT_TRUE(l.sent().isEmpty());
    ChatPassword *prompt = l.prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->name(), QStringLiteral("Den"));
    EXPECT_TRUE(prompt->isTable());
    // The blanks around pw are deliberate: the message expected below still carries them, so
    // trimming the password would fail here.
    QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral(" pw "));
    QTest::keyClick(prompt->findChild<QLineEdit *>(QStringLiteral("Text1")), Qt::Key_Return);
    EXPECT_EQ(l.sent(), QList<OutMessage>{out::TableJoin(QStringLiteral("Den"), QStringLiteral(" pw "))});
    // It keeps the keyboard until the table's window takes it.
    QTest::qWait(100);
    ASSERT_NE(l.prompt(), nullptr) << "the prompt went before the table came";
    // Scoped to this case, so the keyboard is released before the next lobby is built.
    const auto taker = takeTheKeyboard();
    EXPECT_TRUE(waitUntil([&] { return l.prompt() == nullptr; }));
  }
}

// Closing hides the window at once but the object lives on until its progress has ended, and the
// join or the password prompt follows from there. Deleting it on close would lose the join.
TEST(TableList, ClosingTheListWhileItJoinsStillJoinsOnceTheProgressEnds) {
  const struct {
    const char *name;
    const char *table;
    bool escape;  // else the title bar's close
  } cases[] = {{"open, closed", "Open Table", false},
               {"open, Escape", "Open Table", true},
               {"protected, closed", "Den", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Lobby l;
    l.listing({listingRow("3", "Open Table", "", "False"), listingRow("5", "Den", "", "True")});
    QPointer<gameList> list = l.lobby->tableList();
    list->show();
    l.select(QString::fromLatin1(c.table));
    list->findChild<QPushButton *>(QStringLiteral("XPButton4"))->click();
    ASSERT_TRUE(list->joining());
    if (c.escape)
      QTest::keyClick(list.data(), Qt::Key_Escape);
    else
      list->close();
    // Both halves matter: the object still exists, yet it is no longer visible and has sent
    // nothing so far.
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(l.sent().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !list; }));
    if (QString::fromLatin1(c.table) == QStringLiteral("Den")) {
      EXPECT_TRUE(l.sent().isEmpty());
      ASSERT_NE(l.prompt(), nullptr);
      EXPECT_EQ(l.prompt()->name(), QStringLiteral("Den"));
      // prompt() searches the whole application, so a prompt left open here could be mistaken for
      // one belonging to a later case.
      l.prompt()->close();
    } else {
      EXPECT_EQ(l.sent(), QList<OutMessage>{out::TableJoin(QStringLiteral("Open Table"))});
    }
  }
}

TEST(TableList, JoiningATableAlreadyOpenBringsItForwardAndClosesTheList) {
  Lobby l;
  // The open table is Den while the listing says DEN, so the match has to ignore letter case. The
  // table starts minimised so that bringing it forward can be observed.
  Game *den = l.tables.open("Den", {seatRecord("Ann", 1)});
  den->showMinimized();
  l.listing({listingRow("1", "DEN", "", "False")});
  QPointer<gameList> list = l.lobby->tableList();
  list->show();
  // Without a selection Join does nothing.
  list->Join();
  EXPECT_FALSE(list->joining());
  l.select(QStringLiteral("DEN"));
  list->Join();
  EXPECT_TRUE(waitUntil([&] { return !list; }));
  EXPECT_TRUE(l.sent().isEmpty());
  EXPECT_FALSE(den->isMinimized());
  const QList<QMessageBox *> shown = boxes();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->windowTitle(), QStringLiteral("Error: Already located on table.."));
  // The message uses the spelling of the listing row, DEN, not that of the open table.
  EXPECT_EQ(shown[0]->text(), QStringLiteral("You are already located on table: DEN!"));
  EXPECT_EQ(shown[0]->standardButtons(), QMessageBox::Ok);
}

TEST(TableList, RefreshAsksAgainAndColumnWidthsOutliveTheWindow) {
  Lobby l;
  l.listing({listingRow("1", "One", "", "False")});
  QPointer<gameList> list = l.lobby->tableList();
  list->show();
  list->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  // The rows go as soon as Refresh is pressed, before a new listing has arrived. Join stays
  // enabled meanwhile, and without a selection it does nothing.
  EXPECT_EQ(l.lobby->tableList()->rowCount(), 0);
  EXPECT_EQ(l.sent(), QList<OutMessage>{out::TableGetList()});
  EXPECT_TRUE(list->findChild<QPushButton *>(QStringLiteral("XPButton4"))->isEnabled());

  list->resize(100, 300);
  // The requested 100 pixels are below the minimum width, which is kept in twips and converted
  // here, so the window refuses to shrink that far.
  EXPECT_GE(list->width(), twips::toPixels(4185));
  l.rows()->setColumnWidth(1, 222);
  QTest::keyClick(l.rows(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !list; }));
  // The setting counts columns from 1 and stores 15 units to the pixel, so view column 1 is entry
  // 2 and 222 pixels are stored as 3330.
  EXPECT_EQ(ChatSettings::columnWidth(ChatSettings::ColumnList::Table, 2), 222 * 15);
  // The first window is gone by now, so rows() opens a second one. It must read the saved width
  // back and hide column 3 again.
  EXPECT_EQ(l.rows()->columnWidth(1), 222);
  EXPECT_TRUE(l.rows()->isColumnHidden(3));
}

TEST(TableList, CreateOpensTheDialogWithTheNamePresetAndClosesTheList) {
  Lobby l(QStringLiteral("Ann"));
  QPointer<gameList> list = l.lobby->tableList();
  list->show();
  list->findChild<QPushButton *>(QStringLiteral("XPButton3"))->click();
  EXPECT_TRUE(waitUntil([&] { return !list; }));
  GameCreateTable *dialog = l.lobby->loadedCreateTable();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("ChanName"))->text(),
            QStringLiteral("Ann's Table"));
  // The preset name, Ann's Table, has 11 characters, more than the six needed, so the member can
  // create the table without typing.
  EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("XPButton1"))->isEnabled());
  EXPECT_EQ(l.marks, QList<ToolWindow>{ToolWindow::CreateTable});
  dialog->close();
}

// Covers the order of the checks as well as their texts. Den:Tab breaks two rules at once, an
// empty password and a colon in the name, and the password refusal is the one shown. The
// successful case shows name and description trimmed and the line break sent as CR LF.
TEST(TableCreation, RefusalsKeepTheDialogAndCreateSendsAfterTheProgress) {
  const struct {
    const char *name;
    bool isPass;
    const char *password;
    const char *description;
    const char *refusal;  // null: created
    // Compared only when refusal is null, so the refused cases leave it empty.
    OutMessage sent;
  } cases[] = {
      {"  Den Table ", true, "", "x", "Please Enter a Password or Deselect Password Option!", {}},
      {"Den;Table", false, "", "x", "Table Name Can't Contain {:} or (;) Charecters!", {}},
      {"Den:Tab", true, "", "x", "Please Enter a Password or Deselect Password Option!", {}},
      {"  Den Table ", true, "s3cret", " Friendly\nfun ", nullptr,
       out::TableCreate("Den Table", "s3cret", "Friendly\r\nfun")},
      // Typed and switched off again: no password goes.
      {"Open Table", false, "typed", "", nullptr, out::TableCreate("Open Table", "", "")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Lobby l;
    // Stays in scope for the whole case, so it also covers the progress that the click on Create
    // starts.
    ScaledClock fast(0.1);
    QPointer<GameCreateTable> dialog = l.lobby->createTable();
    dialog->show();
    dialog->findChild<QLineEdit *>(QStringLiteral("ChanName"))->setText(QString::fromLatin1(c.name));
    dialog->findChild<QPlainTextEdit *>(QStringLiteral("ChanTopic"))
        ->setPlainText(QString::fromLatin1(c.description));
    auto *isPass = dialog->findChild<QCheckBox *>(QStringLiteral("IsPass"));
    auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("ChanPass"));
    // Switched on first so that the password is entered as a member would, then set to what the
    // case wants. In the Open Table case this leaves typed text in a disabled box, which must not
    // be sent.
    isPass->setChecked(true);
    EXPECT_TRUE(password->isEnabled());
    password->setText(QString::fromLatin1(c.password));
    isPass->setChecked(c.isPass);
    EXPECT_EQ(password->isEnabled(), c.isPass);
    // click() does nothing on a disabled button, so the names in the cases need six characters or
    // more. Den:Tab, the shortest, has seven.
    dialog->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
    if (c.refusal) {
      const QList<QMessageBox *> shown = boxes();
      ASSERT_EQ(shown.size(), 1);
      EXPECT_EQ(shown[0]->text(), QLatin1String(c.refusal));
      EXPECT_EQ(shown[0]->windowTitle(), QStringLiteral("Tavemo Chat Service"));
      EXPECT_FALSE(dialog->creating());
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(l.sent().isEmpty());
      // The refusal box may stay open here, since the destructor of Lobby closes it before the
      // next case counts boxes.
      dialog->close();
      continue;
    }
    EXPECT_TRUE(dialog->creating());
    EXPECT_EQ(dialog->heading(), QStringLiteral("Creating...(0%)"));
    // A second press meanwhile starts nothing.
    dialog->Create();
    EXPECT_TRUE(l.sent().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    // Comparing the whole list also shows that the second call to Create added no message of its
    // own.
    EXPECT_EQ(l.sent(), QList<OutMessage>{c.sent});
    EXPECT_TRUE(boxes().isEmpty());
  }
}

TEST(TableCreation, CreateWaitsForSixCharactersWithoutBlanksAndBoxesKeepTheirBounds) {
  Lobby l;
  GameCreateTable *dialog = l.lobby->createTable();
  auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("ChanName"));
  auto *create = dialog->findChild<QPushButton *>(QStringLiteral("XPButton1"));
  // Surrounding blanks don't count towards the six: "  Fives  " is nine characters long but still
  // leaves five, so Create stays disabled.
  const struct {
    const char *name;
    bool enabled;
  } cases[] = {{"Sixsix", true}, {"Fives", false}, {"  Fives  ", false}, {"", false}};
  for (const auto &c : cases) {
    name->setText(QString::fromLatin1(c.name));
    EXPECT_EQ(create->isEnabled(), c.enabled) << c.name;
  }
  // The box must be empty first, or the last name set would use up part of the 25 characters.
  name->clear();
  QTest::keyClicks(name, QString(30, u'n'));
  EXPECT_EQ(name->text().size(), 25);
  auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("ChanPass"));
  // A disabled box takes no typed keys, so it is enabled directly here without going through
  // IsPass.
  password->setEnabled(true);
  QTest::keyClicks(password, QString(20, u'p'));
  EXPECT_EQ(password->text().size(), 15);
  auto *description = dialog->findChild<QPlainTextEdit *>(QStringLiteral("ChanTopic"));
  // QPlainTextEdit has no length limit of its own, so the dialog has to cut the text itself, even
  // when it is set by code: 70 characters become 60.
  description->setPlainText(QString(70, u'd'));
  EXPECT_EQ(description->toPlainText().size(), 60);
  dialog->close();
}

TEST(Invitations, APromptOpensUnlessTheInvitationIsDropped) {
  Lobby l;
  // Stored in small letters while the invitation below comes from MALLORY, so ignoring must not
  // depend on letter case.
  l.settings.IgnoreList = {QStringLiteral("mallory")};
  l.tables.open("Seated", {seatRecord("Ann", 1)});

  l.invite(invitation("Fun", "Bob", "True"));
  ASSERT_EQ(l.lobby->loadedInvitations().size(), 1);
  GameInvite *fun = l.lobby->loadedInvitations().first();
  EXPECT_TRUE(fun->isVisible());
  EXPECT_FALSE(fun->isMinimized());
  EXPECT_EQ(fun->windowTitle(), QStringLiteral("Invite: Fun"));
  EXPECT_EQ(fun->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Bob"));
  EXPECT_EQ(fun->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Fun"));
  EXPECT_TRUE(fun->passwordNoteShown());
  // Sound 4 goes with a prompt shown normally, sound 5 with one that opens minimised.
  EXPECT_EQ(l.tables.sounds, QList<int>{4});

  // Dropped without a trace: the same table, an ignored inviter, a table open.
  l.invite(invitation("FUN", "Cy", "False"));
  l.invite(invitation("Other", "MALLORY", "False"));
  l.invite(invitation("seated", "Cy", "False"));
  EXPECT_EQ(l.lobby->loadedInvitations().size(), 1);
  EXPECT_EQ(l.tables.sounds.size(), 1);
  // A table named like an ignored nick is no reason; "true" is no flag.
  l.invite(invitation("Mallory", "Cy", "true"));
  ASSERT_EQ(l.lobby->loadedInvitations().size(), 2);
  EXPECT_FALSE(l.lobby->loadedInvitations().last()->passwordNoteShown());
  // In the tray, the prompt waits minimised with the other sound.
  l.mainShown = false;
  l.invite(invitation("Third", "Cy", "False"));
  ASSERT_EQ(l.lobby->loadedInvitations().size(), 3);
  EXPECT_TRUE(l.lobby->loadedInvitations().last()->isMinimized());
  EXPECT_EQ(l.tables.sounds.last(), 5);
  // Three at most.
  l.invite(invitation("Fourth", "Cy", "False"));
  EXPECT_EQ(l.lobby->loadedInvitations().size(), 3);
  // Once a prompt closes, its table may be invited to again.
  fun->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
  // The count falls within the click itself, with no event loop in between, so the place is free
  // for the next invitation straight away.
  EXPECT_EQ(l.lobby->loadedInvitations().size(), 2);
  l.invite(invitation("Fun", "Cy", "False"));
  EXPECT_EQ(l.lobby->loadedInvitations().size(), 3);
  EXPECT_TRUE(l.sent().isEmpty());
  // Fewer than three fields: refused.
  l.invite(QByteArray("Short\0Cy", 8));
  EXPECT_EQ(l.lobby->loadedInvitations().size(), 3);
}

// Names past the bound of a name refuse the invitation as it is read;
// names of any length that reach a prompt show bounded, the prompt no wider
// than a screen.
TEST(Invitations, HugeNamesShowBounded) {
  Lobby l;
  const QByteArray huge(300 * 1024, 'W');
  l.invite(huge + '\0' + huge + '\0' + "False");
  EXPECT_TRUE(l.lobby->loadedInvitations().isEmpty());
  // A name of exactly kMostName bytes is still accepted, so the bound is inclusive.
  l.invite(QByteArray(wire::kMostName, 'W') + '\0' + "Cy" + '\0' + "False");
  ASSERT_EQ(l.lobby->loadedInvitations().size(), 1);
  // The label's text contains zero-width spaces (U+200B). They are removed before comparing, so
  // that only the visible characters count.
  EXPECT_EQ(l.lobby->loadedInvitations()
                .first()
                ->findChild<QLabel *>(QStringLiteral("Label2"))
                ->text()
                .remove(QChar(0x200B)),
            QString(wire::kMostName, u'W'));
  l.lobby->loadedInvitations().first()->close();
  // Closing may leave the deletion posted for later, and this test doesn't return to the event
  // loop. Delivering those events here finishes off the first prompt before the next one is made.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Calls the lobby directly, past the reader that refused the same names above, so the prompt's
  // own shortening is what gets tested.
  l.lobby->ShowTableInvitation(
      {QString::fromLatin1(huge), QString::fromLatin1(huge), QStringLiteral("False")});
  ASSERT_EQ(l.lobby->loadedInvitations().size(), 1);
  GameInvite *prompt = l.lobby->loadedInvitations().first();
  for (const char *name : {"Label2", "Label3"}) {
    EXPECT_EQ(prompt->findChild<QLabel *>(QLatin1String(name))->text().remove(QChar(0x200B)),
              QString(kMaxBoxText, u'W') + QStringLiteral(" ..."))
        << name;
  }
  EXPECT_LT(prompt->sizeHint().width(), 2000);
  // The 8 is the length of the "Invite: " prefix in front of the shortened name.
  EXPECT_LE(prompt->windowTitle().size(), kMaxBoxText + 8);
  prompt->close();
}

TEST(Invitations, AcceptJoinsAsksForThePasswordOrRefuses) {
  // An empty flag counts as no password, just like False. The last case expects neither a message
  // nor a password prompt, but one box saying why.
  const struct {
    const char *flag;
    bool joinedMeanwhile;
    QList<OutMessage> sent;
    bool prompt;
    bool refusal;
  } cases[] = {
      {"False", false, {out::TableJoin(QStringLiteral("Fun"))}, false, false},
      {"", false, {out::TableJoin(QStringLiteral("Fun"))}, false, false},
      // The flag is never sent as a password; the member types one.
      {"True", false, {}, true, false},
      {"True", true, {}, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flag);
    Lobby l;
    l.invite(invitation("Fun", "Bob", c.flag));
    ASSERT_EQ(l.lobby->loadedInvitations().size(), 1);
    QPointer<GameInvite> prompt = l.lobby->loadedInvitations().first();
    // This has to come after the invitation, because one for a table already open is dropped on
    // arrival. The small letters in fun check that accepting ignores case too.
    if (c.joinedMeanwhile) l.tables.open("fun", {seatRecord("Ann", 1)});
    prompt->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    EXPECT_TRUE(waitUntil([&] { return !prompt; }));
    EXPECT_EQ(l.sent(), c.sent);
    EXPECT_EQ(l.prompt() != nullptr, c.prompt);
    // Boxes left by an earlier case would be counted here as well, so this relies on each Lobby
    // closing its own on destruction.
    EXPECT_EQ(boxes().size(), c.refusal ? 1 : 0);
    if (!c.prompt) continue;
    EXPECT_EQ(l.prompt()->name(), QStringLiteral("Fun"));
    // An empty password is refused and the prompt stays.
    l.prompt()->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0]->text(), QStringLiteral("Please Enter a Password!"));
    // Clears the refusal before the second attempt, in which the same prompt accepts pw and sends
    // it with the table's name.
    closeBoxes();
    EXPECT_TRUE(l.sent().isEmpty());
    QTest::keyClicks(l.prompt()->findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("pw"));
    l.prompt()->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
    EXPECT_EQ(l.sent(), QList<OutMessage>{out::TableJoin(QStringLiteral("Fun"), QStringLiteral("pw"))});
  }
}
