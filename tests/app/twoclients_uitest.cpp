// Members chatting through the built stand-in server: each client is the
// program's own windows and connection parts, offscreen, over a data folder
// prepared by the run command's seed helper.

#include "app/connectionparts.h"
#include "app/sessionhandlers.h"
#include "app/windowregistry.h"
#include "connection/inbuddies.h"
#include "connection/inprivate.h"
#include "connection/inrooms.h"
#include "connection/insession.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/safebrowser.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "mainwindow/windows/maintoolbar.h"
#include "rooms/windows/chatcreate.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatsmile.h"
#include "support/memberclient.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/viewrows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// One member's client as the program builds it. Its keyring holds
// `keyringPassword`; without one the login window asks, as it does on a
// desktop with no keyring. Room lines, private messages and presence are
// read through the client's own dispatcher and parsers (their windows are
// not part of this test).
struct Member : MemberClient {
  ChatMain *main = nullptr;
  ChatLogin *login = nullptr;

  QStringList joined;
  QList<in::RoomUsers> users;
  QList<in::RoomText> lines;
  QList<in::PmText> pms;
  QList<in::PmTyping> typing;
  QList<in::BuddyStatusChanged::Record> presence;

  Member(const QString &nick, std::optional<QString> keyringPassword) : MemberClient(nick, keyringPassword) {
    main = windows->main();
    start();
    login = windows->login();
    Dispatcher &d = net->dispatcher;
    d.on<in::RoomJoined>([this](const in::RoomJoined &m) { joined.append(m.text); });
    d.on<in::RoomUsers>([this](const in::RoomUsers &m) { users.append(m); });
    d.on<in::RoomText>([this](const in::RoomText &m) { lines.append(m); });
    d.on<in::PmText>([this](const in::PmText &m) { pms.append(m); });
    d.on<in::PmTyping>([this](const in::PmTyping &m) { typing.append(m); });
    // Presence is read here and then handed to the main window as usual.
    d.on<in::BuddyStatusChanged>([this](const in::BuddyStatusChanged &m) {
      presence.append(m.records);
      main->buddies().ApplyStatus(m);
    });
  }

  // Picks the member's row and presses the login button; a typed password
  // goes into the prompt the window opens.
  void pressLogin(const QString &typed = {}) {
    ASSERT_TRUE(pickAccount()) << nick.toStdString();
    ASSERT_EQ(login->caption(), QStringLiteral("&Login"));
    login->loginButton()->click();
    if (typed.isEmpty()) return;
    auto *prompt = qobject_cast<QInputDialog *>(login->pendingPrompt());
    ASSERT_NE(prompt, nullptr) << "no password prompt for " << nick.toStdString();
    prompt->setTextValue(typed);
    prompt->accept();
  }
  bool loggedIn() {
    return waitUntil([this] { return session.LoggedIn && main->isVisible(); });
  }
  void send(const OutMessage &m) { net->link.SendPacket(m); }

  bool sawLine(const QString &room, const QString &from, const QString &text) {
    return waitUntil([&] {
      for (const auto &l : lines)
        if (l.room == room && l.nick == from && l.text == text) return true;
      return false;
    });
  }
  // A presence record of `who` with this code ("+", "-", "u") and away flag.
  bool sawPresence(const QString &who, const QString &code, const QString &away = QStringLiteral("False")) {
    return waitUntil([&] {
      for (const auto &r : presence)
        if (r.entry == QStringLiteral("Buddies.") + who && r.code == code && r.away == away) return true;
      return false;
    });
  }
  // The main window's buddy tree: "Work (1/1)[Alice#3]", with each buddy's
  // presence picture.
  QString tree() const {
    QStringList groups;
    QTreeWidget *t = main->buddyTree();
    for (int g = 0; g < t->topLevelItemCount(); ++g) {
      QStringList buddies;
      for (int b = 0; b < t->topLevelItem(g)->childCount(); ++b) {
        const QString text = t->topLevelItem(g)->child(b)->text(0);
        const BuddyModel::Buddy *buddy = main->buddies().findBuddy(text);
        buddies << text + QLatin1Char('#') + QString::number(buddy ? buddy->picture : 0);
      }
      groups << t->topLevelItem(g)->text(0) + QLatin1Char('[') + buddies.join(QLatin1Char(',')) +
                    QLatin1Char(']');
    }
    return groups.join(QLatin1Char(' '));
  }
  bool treeShows(const QString &want) {
    return waitUntil([&] { return tree() == want; });
  }
  // The buddy lists this member's windows sent.
  QList<QByteArray> uploads() const {
    QList<QByteArray> out;
    for (const OutMessage &m : windowsSend.sent)
      if (m.type == 2 && m.subtype == 13) out.append(m.payload);
    return out;
  }
  void answerPrompt(QInputDialog *prompt, const QString &text) {
    ASSERT_NE(prompt, nullptr);
    prompt->setTextValue(text);
    prompt->accept();
  }
  bool sawUsers(const QString &room, const QStringList &names) {
    return waitUntil(
        [&] { return !users.isEmpty() && users.last().room == room && users.last().names == names; });
  }
};

class TwoClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob",
                    "--account", "Carol"}),
              0);
  }
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM)};
};

TEST_F(TwoClients, ChatInARoomAndPrivatelyAndSeeEachOthersPresence) {
  // Alice types her password, as on a desktop without a keyring; Bob's comes
  // from the keyring.
  Member alice(QStringLiteral("Alice"), std::nullopt);
  Member bob(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
  EXPECT_EQ(alice.settings.serverport, QString::number(server.port()));
  EXPECT_EQ(alice.login->accounts().rows().first().name, QStringLiteral("Alice"));

  alice.pressLogin(QStringLiteral("alice-pass"));
  ASSERT_TRUE(alice.loggedIn()) << server.output().toStdString();
  bob.pressLogin();
  ASSERT_TRUE(bob.loggedIn()) << server.output().toStdString();
  EXPECT_EQ(alice.session.MyNick, QStringLiteral("Alice"));
  EXPECT_EQ(bob.session.MyNick, QStringLiteral("Bob"));

  // Each sees the other come online: Alice by a live record, Bob in the
  // batch of buddies already here.
  EXPECT_TRUE(alice.sawPresence("Bob", "+"));
  EXPECT_TRUE(bob.sawPresence("Alice", "+"));

  // Alice opens a room, Bob joins it; both get the user list with the
  // owner's mark, and Alice hears of Bob's arrival.
  const QString room = QStringLiteral("Tavern");
  alice.send(out::RoomCreate(room, QString(), QStringLiteral(" Ale and talk ")));
  ASSERT_TRUE(waitUntil([&] { return alice.joined.contains(room); }));
  bob.send(out::RoomJoin(room));
  ASSERT_TRUE(waitUntil([&] { return bob.joined.contains(room); }));
  const QStringList both{QStringLiteral("@Alice"), QStringLiteral("Bob")};
  EXPECT_TRUE(alice.sawUsers(room, both));
  EXPECT_TRUE(bob.sawUsers(room, both));
  EXPECT_TRUE(bob.sawLine(room, "**ChanHost", "Topic: Ale and talk"));
  EXPECT_TRUE(alice.sawLine(room, "**ChanHost", "Bob has joined the channel."));

  // Room lines reach every member, the speaker too, with ":" kept in the text.
  const struct {
    Member *from;
    const char *text;
  } said[] = {{&alice, "hello Bob"}, {&bob, "hi Alice: nice room"}, {&alice, "<b>bold</b> & co"}};
  for (const auto &s : said) s.from->send(out::RoomSay(room, QString::fromLatin1(s.text)));
  for (const auto &s : said) {
    for (Member *m : {&alice, &bob})
      EXPECT_TRUE(m->sawLine(room, s.from->nick, QString::fromLatin1(s.text)))
          << m->nick.toStdString() << " missed " << s.text;
  }

  // A private message with its typing report goes to the partner only.
  alice.send(out::PmSendTyping(QStringLiteral("Bob"), out::TypingCode::Typing));
  alice.send(out::PmSend(QStringLiteral("Bob"), QStringLiteral("just us: a secret")));
  ASSERT_TRUE(waitUntil([&] { return !bob.pms.isEmpty(); }));
  EXPECT_EQ(bob.pms.first().nick, QStringLiteral("Alice"));
  EXPECT_EQ(bob.pms.first().text, QStringLiteral("just us: a secret"));
  ASSERT_EQ(bob.typing.size(), 1);
  EXPECT_EQ(bob.typing.first().statusText(), QStringLiteral("Typing Status: (Typing..)"));
  bob.send(out::PmSend(QStringLiteral("Alice"), QStringLiteral("got it")));
  ASSERT_TRUE(waitUntil([&] { return !alice.pms.isEmpty(); }));
  EXPECT_EQ(alice.pms.first().nick, QStringLiteral("Bob"));
  EXPECT_TRUE(alice.typing.isEmpty());
  EXPECT_EQ(alice.pms.size(), 1);

  // Away and back show in the partner's presence.
  bob.send(out::SessionCommand(QStringLiteral("/away at lunch")));
  ASSERT_TRUE(alice.sawPresence("Bob", "u", "True"));
  EXPECT_EQ(alice.presence.last().awayText, QStringLiteral("at lunch"));
  bob.send(out::SessionCommand(QStringLiteral("/back")));
  EXPECT_TRUE(waitUntil([&] { return alice.presence.last().away == QStringLiteral("False"); }));

  // Bob logs off from his menu: Alice sees him go, in the room and in her
  // buddies, and stays online.
  bob.main->item(QStringLiteral("loginoff"))->trigger();
  EXPECT_FALSE(bob.session.LoggedIn);
  EXPECT_TRUE(alice.sawPresence("Bob", "-"));
  EXPECT_TRUE(alice.sawUsers(room, {QStringLiteral("@Alice")}));
  EXPECT_TRUE(alice.session.LoggedIn);
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

// Carol lists Alice through her editor and her tree's popup; both lists go
// up and come back from the server, and Alice's away and back show in
// Carol's tree as they happen.
TEST_F(TwoClients, ABuddyAddedShowsHerPresenceLiveAndTheListRoundTrips) {
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  Member carol(QStringLiteral("Carol"), QStringLiteral("carol-pass"));
  alice.pressLogin();
  ASSERT_TRUE(alice.loggedIn()) << server.output().toStdString();
  carol.pressLogin();
  ASSERT_TRUE(carol.loggedIn()) << server.output().toStdString();
  EXPECT_EQ(carol.tree(), QString()) << "Carol has no buddies yet";

  // The editor: a buddy into the default group, then "Save".
  carol.main->item(QStringLiteral("editbuddys"))->trigger();
  ChatBuddy *editor = carol.windows->loadedBuddyEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  editor->tree()->setCurrentItem(nullptr);
  editor->Add();
  editor->addMenu()->hide();
  editor->addMenu()->findChild<QAction *>(QStringLiteral("mnuaddbuddy"))->trigger();
  carol.answerPrompt(editor->pendingPrompt(), QStringLiteral("alice"));
  editor->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_FALSE(carol.main->item(QStringLiteral("editbuddys"))->isChecked());
  EXPECT_EQ(carol.uploads(), QList<QByteArray>{"Buddies.alice:"});
  // Alice's on-join commands took her into the general room: the in-room
  // pictures.
  EXPECT_TRUE(carol.treeShows("Buddies (1/1)[Alice#2]")) << carol.tree().toStdString();

  // Alice goes away with her toolbar button: her own window says so, and
  // Carol's tree shows it with the away text in the tooltip.
  auto *aliceToolbar = alice.main->findChild<MainToolbar *>();
  aliceToolbar->button(4)->click();
  ASSERT_TRUE(waitUntil([&] { return alice.session.IsAway; }));
  EXPECT_EQ(alice.session.AwayText,
            QStringLiteral("I'm away from the computer right now, be back in a little bit.."));
  EXPECT_EQ(aliceToolbar->buttonPicture(4), QStringLiteral("away"));
  EXPECT_EQ(alice.main->item(QStringLiteral("newaway"))->text(), QStringLiteral("Set Yourself &Back.."));
  EXPECT_TRUE(carol.treeShows("Buddies (1/1)[Alice#4]")) << carol.tree().toStdString();
  EXPECT_TRUE(carol.main->buddies().findBuddy("alice")->tooltip.contains(
      QStringLiteral("I'm away from the co\r\n  mputer right now, be")));

  // And back, from the drop-down's "Set Yourself &Back..".
  QAction *back = aliceToolbar->awayDropDown()->findChild<QAction *>(QStringLiteral("bak"));
  ASSERT_NE(back, nullptr);
  back->trigger();
  ASSERT_TRUE(waitUntil([&] { return !alice.session.IsAway; }));
  EXPECT_EQ(aliceToolbar->buttonPicture(4), QStringLiteral("active"));
  EXPECT_TRUE(carol.treeShows("Buddies (1/1)[Alice#2]")) << carol.tree().toStdString();

  // The tree's group popup adds Bob and sends the whole list at once.
  QTreeWidget *tree = carol.main->buddyTree();
  tree->setCurrentItem(carol.main->groupItem(QStringLiteral("Buddies")));
  const QPoint at = tree->visualItemRect(tree->currentItem()).center();
  QMouseEvent rightUp(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &rightUp);
  carol.main->findChild<QMenu *>(QStringLiteral("mnubuddy"))->hide();
  carol.main->item(QStringLiteral("mnuaddbuddy"))->trigger();
  const qsizetype reports = carol.presence.size();
  carol.answerPrompt(carol.main->pendingPrompt(), QStringLiteral("Bob"));
  ASSERT_EQ(carol.uploads().size(), 2);
  EXPECT_EQ(carol.uploads()[1], QByteArray("Buddies.alice:Buddies.Bob:"));
  // The server answers with the list and who of it is online.
  ASSERT_TRUE(waitUntil([&] { return carol.presence.size() > reports; }));
  EXPECT_EQ(carol.main->buddies().list().groups()[0].buddies.size(), 2);

  // The editor again: Alice moves into a new folder; "Save" sends exactly
  // that list, and the server's answer rebuilds both trees.
  carol.main->item(QStringLiteral("editbuddys"))->trigger();
  ASSERT_TRUE(editor->isVisible());
  editor->tree()->setCurrentItem(editor->node(QStringLiteral("Bob"), false));
  editor->Add();
  editor->addMenu()->hide();
  editor->addMenu()->findChild<QAction *>(QStringLiteral("mnuaddfolder"))->trigger();
  carol.answerPrompt(editor->pendingPrompt(), QStringLiteral("Work"));
  editor->DropOn(editor->node(QStringLiteral("alice"), false), editor->node(QStringLiteral("Work"), true));
  editor->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
  ASSERT_EQ(carol.uploads().size(), 3);
  EXPECT_EQ(carol.uploads()[2], QByteArray("Work.alice:Buddies.Bob:"));
  EXPECT_TRUE(carol.treeShows("Work (1/1)[Alice#2] Buddies(0/1)[]")) << carol.tree().toStdString();
  EXPECT_EQ(carol.main->buddies().list().groupOf(QStringLiteral("alice")), QStringLiteral("Work"));

  // Alice logs off: offline at once, gone at the next refresh. The refresh
  // is a timer that a slow run can meet first: every state the tree takes
  // is kept, so the offline one is seen however soon it ends.
  QStringList seen;
  const auto keep = [&] { seen << carol.tree(); };
  const QMetaObject::Connection changed =
      QObject::connect(&carol.main->buddies(), &BuddyModel::buddyChanged, keep);
  alice.main->item(QStringLiteral("loginoff"))->trigger();
  const QString offline = QStringLiteral("Work (1/1)[Alice#5] Buddies(0/1)[]");
  EXPECT_TRUE(waitUntil([&] { return seen.contains(offline); })) << seen.join(u'|').toStdString();
  QObject::disconnect(changed);
  carol.main->buddies().Refresh();
  EXPECT_EQ(carol.tree().toStdString(), "Work (0/1)[] Buddies(0/1)[]");
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

TEST_F(TwoClients, MailSearchProfilesAndAwayBetweenTwoMembers) {
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  Member bob(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
  alice.pressLogin();
  ASSERT_TRUE(alice.loggedIn()) << server.output().toStdString();
  bob.pressLogin();
  ASSERT_TRUE(bob.loggedIn()) << server.output().toStdString();
  ChatMail *aliceMail = alice.windows->loadedMail();
  ChatMail *bobMail = bob.windows->loadedMail();
  ASSERT_TRUE(aliceMail && bobMail) << "logging in makes the mail window";
  EXPECT_EQ(bob.main->inboxPanel(), QStringLiteral("Inbox: 0"));

  // Alice writes to Bob from her menu; his count rises everywhere.
  alice.main->item(QStringLiteral("writemessage"))->trigger();
  ASSERT_TRUE(aliceMail->isVisible());
  aliceMail->toField()->setText(QStringLiteral("Bob"));
  aliceMail->subjectField()->setText(QStringLiteral("Plans: tonight"));
  aliceMail->messageField()->setPlainText(QStringLiteral("See you\nat <b>noon</b>"));
  ASSERT_TRUE(aliceMail->sendButton()->isEnabled());
  aliceMail->sendButton()->click();
  ASSERT_TRUE(waitUntil([&] { return aliceMail->replyBox() != nullptr; })) << server.output().toStdString();
  EXPECT_EQ(aliceMail->replyBox()->text(), QStringLiteral("Your Message(s) have been sent!"));
  EXPECT_TRUE(aliceMail->toField()->text().isEmpty());
  aliceMail->replyBox()->close();
  ASSERT_TRUE(waitUntil([&] { return bob.main->inboxPanel() == QStringLiteral("Inbox: 1"); }));
  EXPECT_EQ(bob.main->item(QStringLiteral("readmessages"))->text(), QStringLiteral("&Read Messages (1).."));
  ASSERT_EQ(bobMail->rowCount(), 1);
  const in::MailRecord received = bobMail->inbox().rows().first().record();
  EXPECT_EQ(received.sender, QStringLiteral("Alice"));
  EXPECT_EQ(received.subject, QStringLiteral("Plans: tonight"));
  EXPECT_EQ(received.body, QStringLiteral("See you<br>at <b>noon</b>"));

  // Bob reads it (as text) and replies.
  bob.main->item(QStringLiteral("readmessages"))->trigger();
  viewrows::choose(bobMail->inboxList(), 0);
  EXPECT_TRUE(bobMail->readingPane()->toPlainText().contains(QStringLiteral("at <b>noon</b>")));
  bobMail->ReplyToSelected();
  EXPECT_EQ(bobMail->toField()->text(), QStringLiteral("Alice,"));
  EXPECT_EQ(bobMail->subjectField()->text(), QStringLiteral("Re: Plans: tonight"));
  bobMail->messageField()->setPlainText(QStringLiteral("Noon it is."));
  bobMail->SendNow();
  ASSERT_TRUE(waitUntil([&] { return alice.main->inboxPanel() == QStringLiteral("Inbox: 1"); }));
  EXPECT_EQ(aliceMail->inbox().rows().first().subject(), QStringLiteral("Re: Plans: tonight"));
  EXPECT_EQ(bob.main->inboxPanel(), QStringLiteral("Inbox: 1"))
      << "Bob's own box holds only what came to him";

  // Alice deletes the reply; the row goes when the server confirms.
  viewrows::select(aliceMail->inboxList(), 0);
  QTest::keyClick(aliceMail->inboxList(), Qt::Key_Delete);
  ASSERT_TRUE(waitUntil([&] { return aliceMail->rowCount() == 0; }));
  EXPECT_EQ(alice.main->inboxPanel(), QStringLiteral("Inbox: 0"));

  // Alice writes her profile; Bob finds her and opens it.
  ChatUpdateProfile *editor = alice.windows->updateProfile();
  editor->editor()->setPlainText(
      QStringLiteral("<b>Alice</b> here\n<a href='https://example.org/'>my site</a>"));
  editor->UpdateProfile();
  ASSERT_TRUE(waitUntil([&] { return !editor->updating(); }));
  bob.main->item(QStringLiteral("membersearch"))->trigger();
  ChatSearch *search = bob.windows->loadedSearch();
  ASSERT_TRUE(search && search->isVisible());
  search->fieldBox()->setCurrentText(QStringLiteral("Email"));
  search->valueBox()->setText(QStringLiteral("alice@example.org"));
  search->searchButton()->click();
  ASSERT_TRUE(waitUntil([&] { return viewrows::count(search->results()) == 1; }));
  EXPECT_EQ(viewrows::text(search->results(), 0), QStringLiteral("Alice"));
  EXPECT_EQ(search->statusText(), QStringLiteral("Tavemo Member Search. (Done. 1 Results.. )"));
  bob.send(out::ProfileGet(viewrows::text(search->results(), 0)));
  ASSERT_TRUE(waitUntil([&] { return bob.windows->loadedProfile(QStringLiteral("alice")) != nullptr; }));
  ChatProfile *profile = bob.windows->loadedProfile(QStringLiteral("Alice"));
  ASSERT_TRUE(
      waitUntil([&] { return profile->view()->toPlainText().contains(QStringLiteral("Alice here")); }));
  EXPECT_TRUE(profile->isVisible());
  EXPECT_EQ(profile->heading(), QStringLiteral("Alice's Profile."));

  // Alice goes away from her menu; Bob's buddy records show it.
  QList<QAction *> awayItems;
  for (QAction *a : alice.main->findChild<QMenu *>(QStringLiteral("awaymessage"))->actions())
    if (a->objectName() == QLatin1String("awaydat")) awayItems << a;
  ASSERT_FALSE(awayItems.isEmpty());
  awayItems.first()->trigger();
  ASSERT_TRUE(bob.sawPresence("Alice", "u", "True")) << server.output().toStdString();
  EXPECT_EQ(bob.presence.last().awayText, QStringLiteral("Be Right Back.."));
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

TEST_F(TwoClients, AWrongPasswordIsRefusedWithTheClientsBoxAndOthersStayOnline) {
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  alice.pressLogin();
  ASSERT_TRUE(alice.loggedIn()) << server.output().toStdString();

  Member carol(QStringLiteral("Carol"), std::nullopt);
  carol.pressLogin(QStringLiteral("not-her-pass"));
  ASSERT_TRUE(waitUntil([&] { return carol.net->handlers->attentionBox() != nullptr; }))
      << server.output().toStdString();
  QMessageBox *box = carol.net->handlers->attentionBox();
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Attention!"));
  EXPECT_EQ(box->text(), QStringLiteral("Login refused: wrong password for Carol."));
  EXPECT_TRUE(box->isVisible());
  // The server closes that connection; the window is ready for another try.
  ASSERT_TRUE(waitUntil([&] { return carol.net->link.state() != ServerLink::Connected; }));
  EXPECT_FALSE(carol.session.LoggedIn);
  EXPECT_FALSE(carol.main->isVisible());
  EXPECT_TRUE(waitUntil([&] { return carol.login->caption() == QStringLiteral("&Login"); }));
  box->close();

  // Alice was not disturbed: her room line still comes back to her.
  alice.send(out::RoomJoin(QStringLiteral("Lobby")));
  alice.send(out::RoomSay(QStringLiteral("Lobby"), QStringLiteral("still here")));
  EXPECT_TRUE(alice.sawLine("Lobby", "Alice", "still here"));
  EXPECT_TRUE(alice.session.LoggedIn);

  // The refused password is not sent again: the next login asks for it, and
  // the right one lets her in.
  EXPECT_FALSE(carol.session.ReconnectWanted);
  carol.pressLogin(QStringLiteral("carol-pass"));
  EXPECT_TRUE(carol.loggedIn()) << server.output().toStdString();
  const int row = carol.login->accounts().find(QStringLiteral("Carol"));
  EXPECT_EQ(carol.login->accounts().rows()[row].password, QStringLiteral("carol-pass"));
}

// A typed password the wire cannot carry is refused while the prompt stays
// open on what was typed; the box names where the character is, never the
// character. Mended there, the password lets her in.
TEST_F(TwoClients, APasswordCharacterTheWireCannotCarryLeavesThePromptOpen) {
  Member carol(QStringLiteral("Carol"), std::nullopt);
  ASSERT_TRUE(carol.pickAccount());
  carol.login->loginButton()->click();
  QPointer<QInputDialog> prompt = qobject_cast<QInputDialog *>(carol.login->pendingPrompt());
  ASSERT_NE(prompt, nullptr);
  const QString typed = QStringLiteral("carol-p\u0101ss");  // "ā" has no Windows-1252 byte
  prompt->setTextValue(typed);
  auto *buttons = prompt->findChild<QDialogButtonBox *>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Ok)->click();

  QPointer<QMessageBox> refusal;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) refusal = box;
    return refusal != nullptr;
  }));
  EXPECT_EQ(refusal->text(), UnsendableSecretText(QStringLiteral("password"), 8));
  EXPECT_FALSE(refusal->text().contains(QChar(0x0101)));
  ASSERT_TRUE(prompt);
  EXPECT_TRUE(prompt->isVisible());
  EXPECT_EQ(prompt->textValue(), typed);
  EXPECT_EQ(carol.login->pendingPrompt(), prompt.data());
  EXPECT_EQ(carol.net->link.state(), ServerLink::Closed);
  EXPECT_EQ(carol.login->caption(), QStringLiteral("&Login"));
  refusal->close();

  prompt->setTextValue(QStringLiteral("carol-pass"));
  buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(carol.loggedIn()) << server.output().toStdString();
}

TEST_F(TwoClients, AProtectedRoomMadeByOneIsJoinedByTheOtherWithItsPasswordAndASmiley) {
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  Member bob(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
  alice.pressLogin();
  ASSERT_TRUE(alice.loggedIn()) << server.output().toStdString();
  bob.pressLogin();
  ASSERT_TRUE(bob.loggedIn()) << server.output().toStdString();
  // Alice's rooms open in her room window, as in the program; the server's
  // notices are noted.
  QStringList notices;
  Dispatcher &d = alice.net->dispatcher;
  d.on<in::RoomJoined>([&](const in::RoomJoined &m) {
    alice.joined.append(m.text);
    alice.windows->room()->OpenRoomTab(m.text);
  });
  d.on<in::RoomUsers>([&](const in::RoomUsers &m) {
    if (ChatRoom *rooms = alice.windows->loadedRoom()) rooms->SetRoomUsers(m.room, m.names);
  });
  d.on<in::NoticeAttention>([&](const in::NoticeAttention &m) { notices.append(m.text); });

  // Bob makes the room from his menu, with a password and a topic.
  const QString room = QStringLiteral("Hideout");
  bob.main->item(QStringLiteral("startchat"))->trigger();
  QPointer<ChatCreate> create = bob.windows->loadedCreateRoom();
  ASSERT_TRUE(create && create->isVisible());
  EXPECT_TRUE(bob.main->item(QStringLiteral("startchat"))->isChecked());
  create->findChild<QLineEdit *>(QStringLiteral("ChanName"))->setText(QStringLiteral("  Hideout "));
  create->findChild<QPlainTextEdit *>(QStringLiteral("ChanTopic"))
      ->setPlainText(QStringLiteral("Hush <b>now</b>"));
  create->findChild<QCheckBox *>(QStringLiteral("IsPass"))->setChecked(true);
  create->findChild<QLineEdit *>(QStringLiteral("ChanPass"))->setText(QStringLiteral("open sesame"));
  create->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  ASSERT_TRUE(waitUntil([&] { return bob.joined.contains(room); }));
  // The form goes once the room, as it opens, has the keyboard. Bob's room
  // window is not wired to his dispatcher here: it comes forward as the
  // program's answer would bring it.
  ChatRoom *bobsRooms = bob.windows->room();
  bobsRooms->show();
  bobsRooms->activateWindow();
  EXPECT_TRUE(waitUntil([&] { return !create; }));
  EXPECT_FALSE(bob.main->item(QStringLiteral("startchat"))->isChecked());

  // Alice finds it in her list as a protected member room; Join asks for
  // the password, and the wrong one is refused.
  auto joinFromList = [&](const QString &password) {
    alice.main->item(QStringLiteral("findchat"))->trigger();
    ChatJoin *list = alice.windows->loadedRoomList();
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_TRUE(waitUntil([&] { return list->findRow(room) >= 0; }));
    const int row = list->findRow(room);
    EXPECT_EQ(list->cellText(row, rooms::kNameColumn), room);
    EXPECT_EQ(list->cellText(row, rooms::kTypeColumn), QStringLiteral("*User* Occupied"));
    EXPECT_EQ(list->cellText(row, rooms::kTopicColumn), QStringLiteral("Hush <b>now</b>"));
    list->setCurrentRow(row);
    QPointer<ChatJoin> closing = list;
    list->findChild<QPushButton *>(QStringLiteral("XPButton4"))->click();
    ASSERT_TRUE(waitUntil([&] { return !closing; }));
    EXPECT_FALSE(alice.main->item(QStringLiteral("findchat"))->isChecked());
    const QList<ChatPassword *> prompts = alice.windows->loadedPasswordPrompts();
    ASSERT_EQ(prompts.size(), 1);
    auto *text = prompts.first()->findChild<QLineEdit *>(QStringLiteral("Text1"));
    text->setText(password);
    QTest::keyClick(text, Qt::Key_Return);
  };
  const QString refusal = QStringLiteral("The channel Hideout needs the right password.");
  joinFromList(QStringLiteral("Open Sesame"));
  ASSERT_TRUE(waitUntil([&] { return notices.contains(refusal); })) << notices.join('|').toStdString();
  EXPECT_FALSE(alice.joined.contains(room));
  joinFromList(QStringLiteral("open sesame"));
  ASSERT_TRUE(waitUntil([&] { return alice.joined.contains(room); }));
  EXPECT_EQ(notices.count(refusal), 1);
  EXPECT_TRUE(bob.sawUsers(room, {QStringLiteral("@Bob"), QStringLiteral("Alice")}));

  // A smiley from Alice's picker reaches Bob as a line of its own; another
  // button puts one into her input line.
  ChatRoom *rooms = alice.windows->loadedRoom();
  ASSERT_NE(rooms, nullptr);
  ASSERT_TRUE(rooms->smileyButton()->isEnabled());
  rooms->smileyButton()->click();
  ChatSmile *picker = alice.windows->loadedSmileyPicker();
  ASSERT_TRUE(picker && picker->isVisible());
  QTest::mouseClick(picker->cell(12), Qt::LeftButton);
  EXPECT_FALSE(picker->isVisible());
  EXPECT_TRUE(bob.sawLine(room, QStringLiteral("Alice"), QStringLiteral(";12")));
  rooms->smileyButton()->click();
  QTest::mouseClick(picker->cell(3), Qt::RightButton);
  EXPECT_EQ(rooms->input(rooms->selectedRoomIndex())->text(), QStringLiteral(";3"));
}

TEST(SeedHelper, PointsTheFolderAtTheServerAndKeepsAccountsAlreadySaved) {
  TempHome home;
  ASSERT_EQ(seed({"--port", "6001", "--account", "Alice"}), 0);
  ASSERT_EQ(seed({"--port", "6002", "--host", "localhost", "--account", "Bob"}), 0);
  // The address follows the latest run; the accounts stay as first saved.
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("serverport")),
            QStringLiteral("6002"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("serverhost")),
            QStringLiteral("localhost"));
  SavedAccountList accounts(nullptr);
  accounts.load();
  ASSERT_EQ(accounts.count(), 2);
  EXPECT_EQ(accounts.rows()[0], (SavedAccount{QStringLiteral("Alice"), QString()}));
  EXPECT_TRUE(savedaccounts::isPlaceholder(accounts.rows()[1].name));

  const QStringList refused[] = {{"--port", "0"},
                                 {"--port", "70000"},
                                 {"--account", "*New_User*"},
                                 {"--account", QStringLiteral("a\x02") + "b"}};
  for (const QStringList &args : refused) EXPECT_EQ(seed(args), 2) << args.join(' ').toStdString();
}

}  // namespace

// The run command points a client at the stand-in's web pages through the
// seed helper: the client then reads that web host for help, news and ads.
TEST(SeedHelper, PointsTheClientAtTheWebPages) {
  TempHome home;
  ASSERT_EQ(seed({"--host", "127.0.0.1", "--port", "5678", "--webhost", "127.0.0.1:8765"}), 0);
  EXPECT_EQ(ChatSettings::webHost(), QStringLiteral("127.0.0.1:8765"));
}

// ... and its weather and radio look-ups at the stand-in's sample replies.
TEST(SeedHelper, PointsTheLookupsAtTheStandin) {
  TempHome home;
  ASSERT_EQ(seed({"--port", "5678", "--lookups", "127.0.0.1:8766"}), 0);
  EXPECT_EQ(ChatSettings::weatherHost(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(ChatSettings::weatherPort(), 8766);
  EXPECT_EQ(ChatSettings::radioHost(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(ChatSettings::radioPort(), 8766);
  for (const char *bad : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", ":8766", "host:port"})
    EXPECT_EQ(seed({"--port", "5678", "--lookups", bad}), 2) << bad;
  EXPECT_EQ(ChatSettings::weatherPort(), 8766) << "a refused address changes nothing";
}
