// Two members find each other at a poker table of the built stand-in
// server, each client built as the program builds it: one creates a
// protected table from the main menu and invites the other, who lists the
// tables, accepts the invitation with the password, and both chat there.
//
// With TAVEMO_LOBBY_SHOTS naming a folder (and a real display), pictures of
// the whole screen are taken of the creation dialog, the table list, the
// invitation and the table chat.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/outpoker.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/smileyfiles.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "poker/windows/gamecreatetable.h"
#include "poker/windows/gameinvite.h"
#include "poker/windows/gamelist.h"
#include "poker/windows/tablechat.h"
#include "poker/windows/tablelobby.h"
#include "rooms/windows/chatpassword.h"
#include "support/standinprocess.h"
#include "support/tablemember.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A member's client as the program makes it, the password in the keyring.
struct Member : TableMember {
  using TableMember::TableMember;

  TableLobby *lobby() const { return windows->tableLobby(); }
  bool checked(const char *item) const { return main->item(QLatin1String(item))->isChecked(); }
  void say(const QString &text) {
    QLineEdit *input = table()->chat()->input();
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
  }
  bool chatShows(const QString &text) const { return table() && table()->chat()->text().contains(text); }
};

QList<QMessageBox *> boxes() {
  QList<QMessageBox *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out.append(box);
  return out;
}

// A picture of the whole screen, when asked for, once `ready` holds.
void snapshot(
    const char *name, const std::function<bool()> &ready = [] { return true; }) {
  const QString dir = qEnvironmentVariable("TAVEMO_LOBBY_SHOTS");
  if (dir.isEmpty()) return;
  waitUntil([] { return false; }, 700);  // the window manager maps and paints
  waitUntil(ready, 2000);
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               dir + QLatin1Char('/') + name + ".png"});
}

bool shooting() {
  return !qEnvironmentVariableIsEmpty("TAVEMO_LOBBY_SHOTS");
}

}  // namespace

TEST(LobbyAgainstStandin, AProtectedTableIsCreatedJoinedByInvitationAndChattedAt) {
  QLocale::setDefault(QLocale::c());
  TempHome home;
  // The smiley pictures, as start-up writes them.
  QDir().mkpath(home.path(QStringLiteral("smiles")));
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id)
    BuildFileFromResource(Smileys::path(id), id, nullptr, nullptr);
  // No hand starts while the two chat.
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {"--table-seed", "42", "--hand-pause", "600000"}};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob"}), 0);
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  Member bob(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
  ASSERT_TRUE(alice.logIn()) << server.output().toStdString();
  ASSERT_TRUE(bob.logIn()) << server.output().toStdString();
  if (shooting()) {
    alice.main->showMinimized();
    bob.main->showMinimized();
  }

  // Alice opens the creation dialog from her main menu, its name preset.
  alice.main->item(QStringLiteral("mnucreatetable"))->trigger();
  GameCreateTable *create = alice.lobby()->loadedCreateTable();
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->isVisible());
  EXPECT_TRUE(alice.checked("mnucreatetable"));
  auto *name = create->findChild<QLineEdit *>(QStringLiteral("ChanName"));
  EXPECT_EQ(name->text(), QStringLiteral("Alice's Table"));
  name->setText(QStringLiteral("Alice's Den"));
  create->findChild<QPlainTextEdit *>(QStringLiteral("ChanTopic"))
      ->setPlainText(QStringLiteral("Friends only"));
  create->findChild<QCheckBox *>(QStringLiteral("IsPass"))->setChecked(true);
  create->findChild<QLineEdit *>(QStringLiteral("ChanPass"))->setText(QStringLiteral("s3cret"));
  create->move(60, 60);
  snapshot("lobby-create");
  create->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  ASSERT_TRUE(waitUntil([&] { return alice.table() != nullptr; })) << server.output().toStdString();
  // The form goes once the table, come forward, has the keyboard.
  EXPECT_TRUE(waitUntil([&] { return alice.lobby()->loadedCreateTable() == nullptr; }));
  EXPECT_FALSE(alice.checked("mnucreatetable"));
  Game *a = alice.table();
  EXPECT_EQ(a->TableName(), QStringLiteral("Alice's Den"));

  // Bob lists the tables: one, protected, with one player.
  bob.main->item(QStringLiteral("mnufindtable"))->trigger();
  gameList *list = bob.lobby()->loadedTableList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_TRUE(bob.checked("mnufindtable"));
  ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 1; }));
  EXPECT_EQ(list->cellText(0, 0), QStringLiteral("1/8"));
  EXPECT_EQ(list->cellText(0, 1), QStringLiteral("Alice's Den"));
  EXPECT_EQ(list->cellText(0, 2), QStringLiteral("Friends only"));
  EXPECT_EQ(list->rowIcon(0), 2);
  list->move(420, 60);
  if (shooting()) a->showMinimized();
  snapshot("lobby-tablelist");

  // Alice invites him; the prompt tells him the table wants a password.
  alice.send(out::TableInvite(QStringLiteral("Bob"), QStringLiteral("Alice's Den")));
  ASSERT_TRUE(waitUntil([&] { return bob.lobby()->loadedInvitations().size() == 1; }))
      << server.output().toStdString();
  GameInvite *invite = bob.lobby()->loadedInvitations().first();
  EXPECT_TRUE(invite->passwordNoteShown());
  EXPECT_EQ(invite->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Alice"));
  invite->move(420, 460);
  snapshot("lobby-invitation");
  invite->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
  QList<ChatPassword *> prompts = bob.windows->loadedPasswordPrompts();
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_TRUE(prompts[0]->isVisible());
  EXPECT_EQ(prompts[0]->findChild<QLabel *>(QStringLiteral("LabelFor"))->text(),
            QStringLiteral("Password for table: Alice's Den"));
  EXPECT_EQ(bob.table(), nullptr);
  auto *password = prompts[0]->findChild<QLineEdit *>(QStringLiteral("Text1"));
  QTest::keyClicks(password, QStringLiteral("s3cret"));
  prompts[0]->move(420, 460);
  snapshot("lobby-password");
  QTest::keyClick(password, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return bob.table() != nullptr; })) << server.output().toStdString();
  Game *b = bob.table();
  EXPECT_TRUE(waitUntil([&] { return a->model().seats[2].nick == QStringLiteral("Bob"); }));

  // Both chat; each line comes back from the server to both, with a bubble.
  alice.say(QStringLiteral("Hello Bob <b>welcome</b>"));
  bob.say(QStringLiteral("Hi Alice ;3"));
  const QString fromAlice = QStringLiteral("Alice:  Hello Bob <b>welcome</b>");
  const QString fromBob = QStringLiteral("Bob:  Hi Alice");
  for (Member *m : {&alice, &bob}) {
    EXPECT_TRUE(waitUntil([&] { return m->chatShows(fromAlice) && m->chatShows(fromBob); }))
        << m->nick.toStdString() << ": " << m->table()->chat()->text().toStdString();
  }
  EXPECT_EQ(b->bubbleText(1), QStringLiteral("Hello Bob <b>welcome</b>"));
  EXPECT_EQ(a->bubbleText(2), QStringLiteral("Hi Alice ;3"));
  EXPECT_TRUE(alice.table()->chat()->input()->text().isEmpty());
  if (shooting()) {
    list->hide();
    a->hide();
    b->move(0, 0);
    b->showNormal();
    b->raise();
  }
  snapshot("lobby-tablechat");

  // Joining from the list again is refused: he sits there already.
  ASSERT_EQ(bob.lobby()->loadedTableList(), list);
  list->show();
  list->setCurrentRow(0);
  QPointer<gameList> listAlive = list;
  list->Join();
  EXPECT_TRUE(waitUntil([&] { return !listAlive; }));
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0]->text(), QStringLiteral("You are already located on table: Alice's Den!"));
  EXPECT_FALSE(bob.checked("mnufindtable"));
  boxes()[0]->close();
  EXPECT_EQ(bob.windows->loadedTables().size(), 1);

  // Logging off closes his table and any password prompt, not the lobby.
  bob.windows->passwordPrompt()->AskPassword(QStringLiteral("Elsewhere"), true);
  bob.main->item(QStringLiteral("loginoff"))->trigger();
  EXPECT_TRUE(bob.windows->loadedTables().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return bob.windows->loadedPasswordPrompts().isEmpty(); }));
  EXPECT_TRUE(waitUntil([&] { return !a->model().seats[2].occupied; }));
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

// At eight open tables a ninth is refused and left again. The stand-in,
// which seated the member there, lets him go, so that table (his alone) is
// gone from its list; and it refuses a second seat at a table he sits at,
// so no snapshot of an open table comes from it.
TEST(LobbyAgainstStandin, AtEightTablesANinthIsLeftAgainAndTheServerAgrees) {
  QLocale::setDefault(QLocale::c());
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {"--hand-pause", "600000"}};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice"}), 0);
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  ASSERT_TRUE(alice.logIn()) << server.output().toStdString();
  const auto boxWith = [](const QString &part) -> QMessageBox * {
    for (QMessageBox *box : boxes())
      if (box->text().contains(part)) return box;
    return nullptr;
  };

  for (int i = 1; i <= 9; ++i)
    alice.send(out::TableCreate(QStringLiteral("Den %1").arg(i), QString(), QString()));
  ASSERT_TRUE(waitUntil([&] { return boxWith(QStringLiteral("Den 9")) != nullptr; }, 20000))
      << server.output().toStdString();
  EXPECT_TRUE(boxWith(QStringLiteral("Den 9"))->text().contains(QStringLiteral("8 tables")));
  QStringList open;
  for (Game *g : alice.windows->loadedTables()) open << g->TableName();
  EXPECT_EQ(open.size(), 8);
  EXPECT_FALSE(open.contains(QStringLiteral("Den 9")));

  alice.send(out::TableGetList());
  ASSERT_TRUE(waitUntil([&] {
    return alice.lobby()->loadedTableList() && alice.lobby()->loadedTableList()->rowCount() > 0;
  })) << server.output().toStdString();
  QStringList listed;
  const gameList *list = alice.lobby()->loadedTableList();
  for (int i = 0; i < list->rowCount(); ++i) listed << list->cellText(i, 1);
  listed.sort();
  open.sort();
  EXPECT_EQ(listed, open) << "the server seats her where her windows are, and nowhere else";

  alice.send(out::TableJoin(QStringLiteral("Den 3")));
  ASSERT_TRUE(waitUntil([&] { return boxWith(QStringLiteral("already at the table Den 3")) != nullptr; }))
      << server.output().toStdString();
  EXPECT_EQ(alice.windows->loadedTables().size(), 8);
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}
