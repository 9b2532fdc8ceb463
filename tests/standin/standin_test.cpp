/*
 * Runs the server inside the test process and checks, over real loopback connections, which frames
 * its members receive. The fixture starts the server on a fresh data directory, signs members on
 * through RawClient, and lets a test look into server->accounts() and server->hub() for state that
 * no frame shows. Frames keep their order on one connection only, so to prove that something was
 * not relayed a test syncs the sender first, then the receiver, and then looks at the unread
 * frames. Tests about time replace or scale the clock and must put it back when they end.
 */
#include "rawclient.h"

#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "mailservice.h"
#include "roomservice.h"
#include "standinserver.h"
#include "support/failingwrites.h"
#include "support/scaledclock.h"
#include "support/testhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace msg;

namespace {

// F stands between the fields of one record and R ends the record: a letter is "Bob" F body F
// subject R.
const QChar F = kField;
const QChar R = kRecord;

// GoogleTest builds a new fixture object for each test, so accounts, mail and rooms changed by one
// test do not reach the next.
class Standin : public ::testing::Test {
 protected:
  // A minute between pings keeps them out of the ordinary tests; SilentMembersArePingedOut starts
  // the server again with 20 ms.
  void SetUp() override { startServer(60000); }

  // Port 0 lets the system choose a free port, which server->port() then tells. A test that starts
  // the server again resets the old one first, since the assignment would otherwise build the new
  // server before destroying the old. A failed ASSERT leaves just this function, not the test that
  // called it.
  void startServer(int pingMs) {
    server = std::make_unique<StandinServer>(StandinConfig{0, pingMs, dir.path()});
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
  }

  // Signs on with EXPECT, so the caller gets a client to use even when the sign-on failed. Frames
  // that came with the sign-on, such as the nick confirmation, roster and online count, stay
  // unread, and a test that waits for a later frame of the same id has to take them first.
  std::unique_ptr<RawClient> member(const QString &nick, const QString &password) {
    auto c = std::make_unique<RawClient>(server->port());
    EXPECT_TRUE(c->signOn(nick, password)) << nick.toStdString();
    return c;
  }
  std::unique_ptr<RawClient> alice() { return member("Alice", "alice-pass"); }
  std::unique_ptr<RawClient> bob() { return member("Bob", "bob-pass"); }

  // The twelve fields of the sign-up form in the order they are sent. Nick and password vary; the
  // rest is fixed, and the search in RegistrationCreatesAnAccountThatCanLogIn expects several of
  // these values back.
  QString registration(const QString &nick, const QString &password) const {
    return QStringList{
        nick,          password, "dave@example.org", "T1",          "Dave",          "Davis", "",
        "07\\3\\1985", "Male",   "Website",          "example.org", "Texas - Austin"}
        .join(F);
  }

  // Declared before the server, so it is destroyed after it: the directory is still there while
  // the server shuts down.
  QTemporaryDir dir;
  std::unique_ptr<StandinServer> server;
};

// Goes by hand through the steps that RawClient::signOn() hides, to check what is sent before the
// banner is acknowledged and what after. The lower-case login also shows that nicks are matched in
// any letter case.
TEST_F(Standin, LoginRunsTheWholeSignOn) {
  RawClient c(server->port());
  c.send(in::SessionHello, "6.1.0");
  ASSERT_TRUE(c.next(out::SessionLoginPrompt));
  c.send(in::SessionLogin, "alice:alice-pass");
  EXPECT_EQ(c.next(out::SessionNickConfirmed), "Alice");  // the account's letter case
  const auto banner = c.next(out::SessionAdBanner);
  ASSERT_TRUE(banner);
  EXPECT_TRUE(banner->contains("DDEAFF"));
  EXPECT_TRUE(c.unread(out::SessionSignedOn).isEmpty()) << "sign-on waits for the banner's acknowledgement";

  c.send(in::SessionAdAck, "OK");
  // Seven rights, one flag each: all False for a plain member, all True for Admin further down.
  EXPECT_EQ(c.next(out::SessionSignedOn), "False;False;False;False;False;False;False");
  EXPECT_EQ(c.next(out::FloodLimitUpdate), "10");
  // Alice counts herself and is alone; the administrator signs on later in the test.
  EXPECT_EQ(c.next(out::SessionOnlineCount), "1");
  EXPECT_EQ(c.next(out::BuddyRoster), "Buddies.Bob:");
  EXPECT_TRUE(c.next(out::ProfileOwnText));

  RawClient admin(server->port());
  ASSERT_TRUE(admin.signOn("Admin", "admin-pass"));
  EXPECT_EQ(admin.rights, "True;True;True;True;True;True;True");
}

// Three outcomes are told apart. A known nick without its right password is refused and the link
// closed, a nick that could be registered but is unknown is offered for sign-up, and a nick that
// could not be registered is refused with the link left open. "Alice" without a ':' counts as a
// known nick with no password.
TEST_F(Standin, RefusedLogins) {
  struct Case {
    const char *login;
    Id answer;
    const char *payloadStart;
    bool closes;
  };
  const Case cases[] = {
      {"Alice:wrong-pass", out::NoticeAttention, "Login refused", true},
      {"Alice:", out::NoticeAttention, "Login refused", true},
      {"Alice", out::NoticeAttention, "Login refused", true},
      {"Nobody:whatever", out::RegisterNickUnknown, "Nobody;", false},
      // Nicks nobody could register are refused, not offered for sign-up;
      // the link stays open for another try.
      {":whatever", out::NoticeAttention, "Login refused", false},
      {"", out::NoticeAttention, "Login refused", false},
      {"ab:whatever", out::NoticeAttention, "Login refused", false},
      {"no body:whatever", out::NoticeAttention, "Login refused", false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.login);
    RawClient c(server->port());
    c.send(in::SessionHello, "6.1.0");
    ASSERT_TRUE(c.next(out::SessionLoginPrompt));
    c.send(in::SessionLogin, k.login);
    const auto answer = c.next(k.answer);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->startsWith(k.payloadStart)) << answer->toStdString();
    if (k.closes) {
      EXPECT_TRUE(c.waitClosed());
    } else {
      // A second hello is the test for an open link, as its prompt can only come back over a live
      // connection.
      c.send(in::SessionHello, "6.1.0");
      EXPECT_TRUE(c.next(out::SessionLoginPrompt)) << "the link stays open for the registration";
    }
    EXPECT_TRUE(c.unread(out::SessionAdBanner).isEmpty());
    // A refusal must not also offer the nick for sign-up.
    if (k.answer == out::NoticeAttention) {
      EXPECT_TRUE(c.unread(out::RegisterNickUnknown).isEmpty());
    }
  }
}

// Follows a newcomer from an unknown nick through the form to a first login on a new connection,
// then reads the accounts file. The inner scope drops the first connection before the account is
// used.
TEST_F(Standin, RegistrationCreatesAnAccountThatCanLogIn) {
  {
    RawClient c(server->port());
    c.send(in::SessionHello, "6.1.0");
    // The password part holds a ':' of its own; the server still has to see Dave as the nick and
    // offer him registration.
    c.send(in::SessionLogin, "Dave:s3cret:pw");
    ASSERT_TRUE(c.next(out::RegisterNickUnknown));
    c.send(in::RegisterSubmit, registration("Dave", "s3cret-pw"));
    const auto ok = c.next(out::RegisterSucceeded);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->startsWith("Dave;s3cret-pw:")) << ok->toStdString();
    EXPECT_TRUE(c.isOpen());
  }
  auto dave = member("dave", "s3cret-pw");
  // The search ignores letter case and matches part of a field: "austin" finds "Texas - Austin".
  dave->send(in::SearchMembers, QStringLiteral("Location") + F + "austin");
  EXPECT_EQ(
      dave->next(out::SearchResultList),
      QStringList({"Dave", "", "", "Texas - Austin", "T1", "Male", "Website", "example.org"}).join(F) + R);

  // Read while the server still runs, so the account must have been written by now and not just at
  // shutdown. Neither the new password nor a demo member's may stand in it as typed.
  QFile file(dir.filePath("accounts.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_TRUE(stored.contains("\"Dave\""));
  EXPECT_FALSE(stored.contains("s3cret-pw"));
  EXPECT_FALSE(stored.contains("alice-pass"));
}

// An account must exist in memory and on disk or in neither. If the server kept one it could not
// write, the member would be told of success and lose the account at the next start.
TEST_F(Standin, ARegistrationWhoseAccountCannotBeStoredIsRefused) {
  const auto signUp = [&](const QString &nick) {
    auto c = std::make_unique<RawClient>(server->port());
    c->send(in::SessionSignUpHello, "6.1.0");
    c->send(in::RegisterSubmit, registration(nick, "s3cret-pw"));
    return c;
  };
  // Taken once, before any attempt: after each kind of refusal the directory must still hold
  // exactly these files with these contents, with no half-written leftovers.
  const QMap<QString, QByteArray> before = filesUnder({dir.path()});
  for (const DiskRefusal &refusal : diskRefusals()) {
    SCOPED_TRACE(refusal.name);
    std::unique_ptr<RawClient> c;
    {
      // The refusal lasts as long as this value, so the inner scope ends it before the files are
      // compared. The client is declared outside because its unread frames are looked at
      // afterwards.
      const auto refused = refusal.arm();
      c = signUp("Dave");
      EXPECT_TRUE(c->next(out::RegisterFailed));
    }
    EXPECT_TRUE(c->unread(out::RegisterSucceeded).isEmpty());
    EXPECT_EQ(filesChanged(before, filesUnder({dir.path()})), QStringList());
    EXPECT_EQ(server->accounts().find("Dave"), nullptr) << "no account the file does not hold";
  }
  // Once the disk takes it, the same registration goes through.
  EXPECT_TRUE(signUp("Dave")->next(out::RegisterSucceeded));
  EXPECT_TRUE(filesUnder({dir.path()}).value(dir.filePath("accounts.json")).contains("\"Dave\""));
}

// Each form is wrong in one way, and each is sent on a connection of its own that opened with the
// sign-up hello. The refusal must be the answer to the form and not to an earlier one.
TEST_F(Standin, RegistrationRefusals) {
  struct Case {
    const char *what;
    QString payload;
  };
  // The success answer has the form "nick;password:", so a password such as "ab:cdef" would end
  // early in it and cannot be accepted. The first case shows that a nick is taken whatever its
  // letter case: "aLiCe" meets the demo member Alice.
  const Case cases[] = {
      {"taken, other case", registration("aLiCe", "good-pass")},
      {"short password", registration("Erin", "abcd")},
      {"password the answer cannot carry", registration("Erin", "ab:cdef")},
      {"mark in the nick", registration("@Erin", "good-pass")},
      {"reserved nick", registration("ChanHost", "good-pass")},
      {"short nick", registration("Er", "good-pass")},
      {"incomplete form", QStringList{"Erin", "good-pass", "x@y.z"}.join(F)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    RawClient c(server->port());
    c.send(in::SessionSignUpHello, "6.1.0");
    c.send(in::RegisterSubmit, k.payload);
    EXPECT_TRUE(c.next(out::RegisterFailed));
    EXPECT_TRUE(c.unread(out::RegisterSucceeded).isEmpty());
    EXPECT_TRUE(c.unread(out::SessionLoginPrompt).isEmpty()) << "no login prompt on a sign-up";
  }
  // As many accounts as the demo set has: none of the refused forms left one behind.
  EXPECT_EQ(server->accounts().all().size(), AccountStore::demoAccounts().size());
}

// Follows two members through one visit: sign-on, a shared room, a line of chat, away and back,
// and a dropped link. The steps depend on each other, since each presence record shows the state
// the earlier steps left.
TEST_F(Standin, TwoMembersShareARoomAndSeePresence) {
  auto a = alice();
  auto b = bob();
  // The steps below show what the fields mean: the first flag is True while Bob is away, the
  // second while he is in a room, then come his version and, last, his away text.
  const QString bobOnline = "+;Buddies.Bob;False;False;False;6.1.0;";
  EXPECT_EQ(a->next(out::BuddyStatusChanged), bobOnline) << "a live record: no ':'";
  EXPECT_EQ(b->next(out::BuddyStatusChanged), "+;Buddies.Alice;False;False;False;6.1.0;:") << "a quiet batch";

  a->send(in::RoomJoin, "lobby");
  // The room is asked for as "lobby" and answered with its own spelling, which later frames use
  // too.
  EXPECT_EQ(a->next(out::RoomJoined), "Lobby");
  EXPECT_EQ(a->next(out::RoomUsers), "Lobby:Alice;");
  EXPECT_EQ(a->next(out::RoomText), "Lobby:**ChanHost:Topic: Welcome to Tavemo!") << "to the joiner only";
  b->send(in::RoomJoin, "Lobby");
  EXPECT_EQ(b->next(out::RoomJoined), "Lobby");
  EXPECT_EQ(b->next(out::RoomText), "Lobby:**ChanHost:Topic: Welcome to Tavemo!");
  EXPECT_EQ(a->next(out::RoomUsers), "Lobby:Alice;Bob;");
  EXPECT_EQ(b->next(out::RoomUsers), "Lobby:Alice;Bob;");
  EXPECT_EQ(a->next(out::RoomText), "Lobby:**ChanHost:Bob has joined the channel.");
  EXPECT_EQ(a->next(out::BuddyStatusChanged), "u;Buddies.Bob;False;True;False;6.1.0;");

  b->send(in::RoomSay, "Lobby:see you at 12:30 :)");
  EXPECT_EQ(a->next(out::RoomText), "Lobby:Bob:see you at 12:30 :)");
  EXPECT_EQ(b->next(out::RoomText), "Lobby:Bob:see you at 12:30 :)") << "the sender sees the line too";

  b->send(in::SessionCommand, "/away out: for lunch");
  // Bob gets his away text back as typed. In the record Alice receives next the ':' is gone,
  // because there a ':' ends a record: "out: for lunch" becomes "out for lunch".
  EXPECT_EQ(b->next(out::AwayChanged), "True;out: for lunch");
  EXPECT_EQ(a->next(out::BuddyStatusChanged), "u;Buddies.Bob;True;True;False;6.1.0;out for lunch");
  b->send(in::SessionCommand, "/back");
  EXPECT_EQ(b->next(out::AwayChanged), "False;");
  // Built from the first record: the '+' is cut off, 'u' put in front and the second flag set,
  // giving "u;Buddies.Bob;False;True;False;6.1.0;". Bob is back but still in the Lobby.
  EXPECT_EQ(a->next(out::BuddyStatusChanged),
            bobOnline.sliced(1).prepend('u').replace(";False;False;False", ";False;True;False"));

  // Destroying the client closes its socket without any leave or goodbye, so the server has to
  // take Bob out of the room and off the buddy lists by itself.
  b.reset();  // the link drops
  EXPECT_EQ(a->next(out::RoomUsers), "Lobby:Alice;");
  // The room flag is False again in the last record, as he is in no room any more.
  EXPECT_EQ(a->next(out::BuddyStatusChanged), "-;Buddies.Bob;False;False;False;6.1.0;");
  a->send(in::UserLocate, "bob");
  EXPECT_EQ(a->next(out::UserLocation), "-:Bob");
}

// Takes a password-protected room from its creation to its end: invitation, joins without and with
// the password, the listing, a kick by its creator, and its removal once the last member has left.
TEST_F(Standin, MemberRoomsPasswordsAndInvitations) {
  auto a = alice();
  auto b = bob();
  // Name, password and topic stand between ':' signs. The topic is trimmed at both ends but keeps
  // its markup, as the listing below shows.
  a->send(in::RoomCreate, "Secret Club:hush:  <b>members</b> only ");
  EXPECT_EQ(a->next(out::RoomJoined), "Secret Club");
  EXPECT_EQ(a->next(out::RoomUsers), "Secret Club:@Alice;") << "the creator runs the room";

  a->send(in::RoomInvite, "bob;secret club");
  // The last field says that the room asks for a password; for the open Lobby it is False. Being
  // invited does not replace the password, so Bob's first join, without it, is refused.
  EXPECT_EQ(b->next(out::RoomInvitation), "Secret Club;Alice;True");
  b->send(in::RoomJoin, "Secret Club");
  EXPECT_TRUE(b->next(out::NoticeAttention));
  b->send(in::RoomJoin, "Secret Club:hush");
  EXPECT_EQ(b->next(out::RoomJoined), "Secret Club");
  EXPECT_EQ(b->next(out::RoomUsers), "Secret Club:@Alice;Bob;");
  EXPECT_EQ(a->next(out::RoomUsers), "Secret Club:@Alice;Bob;");

  b->send(in::RoomGetList, "Get");
  // The first field of a listed room is the number of members in it: 2 for Alice and Bob here, 0
  // for the empty Lobby, which heads the list.
  const auto listing = b->next(out::RoomListing);
  ASSERT_TRUE(listing);
  EXPECT_TRUE(
      listing->contains(QStringList{"2", "Secret Club", "True", "<b>members</b> only", "True"}.join(F) + R));
  EXPECT_TRUE(listing->startsWith(QStringList{"0", "Lobby", "False"}.join(F)));

  a->send(in::RoomSay, "Secret Club:/kick Bob:too loud");
  EXPECT_EQ(b->next(out::RoomRemoved), "Secret Club");
  // unread() does not wait. As frames arrive in order, the line that explains the kick must
  // already be here when the removal has been read; sent the other way round, it could be missing.
  EXPECT_TRUE(b->unread(out::RoomText).contains("Secret Club:**ChanHost:Bob was kicked by Alice (too loud)."))
      << "the member removed is told who and why, before the removal";
  EXPECT_EQ(a->next(out::RoomUsers), "Secret Club:@Alice;");

  a->send(in::RoomLeave, "Secret Club");
  // The hub is read directly from the test, so the server must have handled the leave first; the
  // answer to the sync proves that.
  ASSERT_TRUE(a->sync());
  EXPECT_EQ(server->hub().rooms().find("Secret Club"), nullptr) << "an empty member room goes away";
}

// The refused names have 5 and 26 characters, the refused password has 16. A tab in the password
// and a ';' in the name are refused as well; the ';' separates room names and members in other
// frames, such as invitations and locations.
TEST_F(Standin, RoomCreationBoundsAndProtectedJoins) {
  auto a = alice();
  auto b = bob();
  // Each refused creation is answered with a notice and makes no room.
  const struct {
    const char *payload, *room;
  } refused[] = {
      {"Short:pw:t", "Short"},
      {"Twenty-six characters long:pw:t", "Twenty-six characters long"},
      {"Longpass:sixteen-chars-pw:t", "Longpass"},
      {"Ctrlpass:a\tb:t", "Ctrlpass"},
      {"Semi;colon:pw:t", "Semi;colon"},
  };
  for (const auto &r : refused) {
    a->send(in::RoomCreate, r.payload);
    EXPECT_TRUE(a->next(out::NoticeAttention)) << r.payload;
    EXPECT_EQ(server->hub().rooms().find(r.room), nullptr) << r.payload;
  }
  // The name loses its outer spaces, the password may hold a space, and the 61-character topic is
  // cut to 60 where an overlong name is refused.
  a->send(in::RoomCreate, "  Hideout  :open sesame:" + QString(61, 'x'));
  EXPECT_EQ(a->next(out::RoomJoined), "Hideout");
  ASSERT_NE(server->hub().rooms().find("Hideout"), nullptr);
  EXPECT_EQ(server->hub().rooms().find("Hideout")->topic.size(), 60) << "a long topic is cut";

  // Only the right password, exactly as set, lets another member in.
  for (const char *wrong : {"Hideout", "Hideout:", "Hideout:Open sesame", "Hideout:open sesame "}) {
    b->send(in::RoomJoin, wrong);
    EXPECT_TRUE(b->next(out::NoticeAttention)) << wrong;
  }
  EXPECT_TRUE(b->unread(out::RoomJoined).isEmpty());
  // The room's name may be typed in any letter case; the password may not, and "open sesame " with
  // a space at its end failed above.
  b->send(in::RoomJoin, "hideout:open sesame");
  EXPECT_EQ(b->next(out::RoomJoined), "Hideout");
  b->send(in::RoomGetList, "Get");
  const auto listing = b->next(out::RoomListing);
  ASSERT_TRUE(listing);
  EXPECT_TRUE(
      listing->contains(QString("2") + F + "Hideout" + F + "True" + F + QString(60, 'x') + F + "True" + R));

  // A topic its operator sets later is cut alike.
  a->send(in::RoomSay, "Hideout:/topic " + QString(200, 'y'));
  ASSERT_TRUE(a->sync());
  EXPECT_EQ(server->hub().rooms().find("Hideout")->topic, QString(60, 'y'));
}

// Checks what passes between two members outside rooms. Message and profile texts may hold ':' or
// markup themselves, so the nick has to be cut off at the first ':' and the rest left alone.
TEST_F(Standin, PrivateMessagesTypingLocationAndProfiles) {
  auto a = alice();
  auto b = bob();
  a->send(in::PmSendTyping, "bob:1");
  EXPECT_EQ(b->next(out::PmTyping), "Alice:1");
  a->send(in::PmSend, "Bob:hello: are you there?");
  EXPECT_EQ(b->next(out::PmText), "Alice:hello: are you there?");
  // Carol has an account but is not signed on: the sender is told, as there is nobody to deliver
  // to.
  a->send(in::PmSend, "Carol:anyone?");
  EXPECT_TRUE(a->next(out::NoticeAttention));

  b->send(in::RoomJoin, "Lobby");
  b->send(in::RoomJoin, "Help Desk");
  // Bob's joins and Alice's question travel on different connections. Without this round trip the
  // question could be handled before the joins.
  ASSERT_TRUE(b->sync());
  a->send(in::UserLocate, "BOB");
  EXPECT_EQ(a->next(out::UserLocation), "+:Bob:Lobby;Help Desk;");

  b->send(in::ProfileSave, "line one\r\nline <i>two</i>");
  ASSERT_TRUE(b->sync());
  a->send(in::ProfileGet, "bob");
  EXPECT_EQ(a->next(out::ProfileContent), "Bob:line one\r\nline <i>two</i>");
  auto again = member("Bob", "bob-pass");
  // The owner gets the stored text at sign-on with "\r\n" turned into "\r", while Alice, who asked
  // for the profile, got it unchanged.
  EXPECT_EQ(again->next(out::ProfileOwnText), "line one\rline <i>two</i>");
  EXPECT_TRUE(b->waitClosed()) << "a second login takes the member's place";
}

// Where a member is found: the rooms it is in now, in the order the rooms
// were made, whatever order it joined them in and whatever case its nick has.
TEST_F(Standin, ALocatedMemberIsInTheRoomsItHasJoinedAndNotLeft) {
  auto a = alice();
  auto b = bob();
  // One thing Bob does and where Alice must then find him. Steps without bobSends send nothing.
  struct Step {
    const char *what;
    std::optional<msg::Id> bobSends;
    QString payload;
    QString located;
  };
  // The steps build on one another. The answers also pin the format: no room leaves the part after
  // the last ':' empty, one room stands alone as "Help Desk", and from two on each name is
  // followed by ';', as in "Lobby;Help Desk;".
  const Step steps[] = {
      {"in no room", {}, "", "+:Bob:"},
      {"joins a later room first", in::RoomJoin, "Help Desk", "+:Bob:Help Desk"},
      {"then an earlier one", in::RoomJoin, "lobby", "+:Bob:Lobby;Help Desk;"},
      {"joins again", in::RoomJoin, "LOBBY", "+:Bob:Lobby;Help Desk;"},
      {"makes a room", in::RoomCreate, "Bobs Den::", "+:Bob:Lobby;Help Desk;Bobs Den;"},
      {"leaves the earliest", in::RoomLeave, "Lobby", "+:Bob:Help Desk;Bobs Den;"},
      {"leaves his own room, which goes", in::RoomLeave, "Bobs Den", "+:Bob:Help Desk"},
      {"renamed in capitals", in::AccountFormatNick, "BOB", "+:BOB:Help Desk"},
      {"makes his room again", in::RoomCreate, "Bobs Den::", "+:BOB:Help Desk;Bobs Den;"},
      {"joins the first room again", in::RoomJoin, "Lobby", "+:BOB:Lobby;Help Desk;Bobs Den;"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    if (step.bobSends) b->send(*step.bobSends, step.payload);
    // Alice asks on another connection, so what Bob sent must have been handled before she does.
    ASSERT_TRUE(b->sync());
    a->send(in::UserLocate, "bob");
    EXPECT_EQ(a->next(out::UserLocation), step.located);
  }

  // Signed off, he is out of every room, and comes back into none.
  b.reset();
  // The server learns of the dropped link a little later. Signing on before that would test a
  // replaced session and not a member who had gone.
  ASSERT_TRUE(waitUntil([&] { return !server->hub().online("Bob"); }));
  b = bob();
  a->send(in::UserLocate, "bob");
  // The capitals he chose belong to the account and outlive the session; his rooms do not.
  EXPECT_EQ(a->next(out::UserLocation), "+:BOB:");
  a->send(in::RoomJoin, "Bobs Den");
  ASSERT_TRUE(a->next(out::RoomJoined));
  a->send(in::RoomSay, "Bobs Den:anyone?");
  EXPECT_EQ(a->next(out::RoomText), "Bobs Den:Alice:anyone?");
  // Alice has her own line back by now, so a copy wrongly sent to Bob would arrive before the
  // answer to this sync and be found among his unread frames.
  EXPECT_TRUE(b->sync());
  EXPECT_TRUE(b->unread(out::RoomText).isEmpty()) << "not in a room he left";
}

// The typing code must be exactly one known digit: nothing, 0, 5, two digits, a code with more
// behind it and markup are dropped without a word to the partner.
TEST_F(Standin, OnlyTypingCodesAndBoundedMessagesReachThePartner) {
  auto a = alice();
  auto b = bob();
  // Each refused report is followed by a good one, which must come next.
  const char *refused[] = {"Bob:", "Bob:0", "Bob:5", "Bob:12", "Bob:1:x", "Bob:<b>"};
  for (const char *bad : refused) {
    a->send(in::PmSendTyping, bad);
    a->send(in::PmSendTyping, "Bob:4");
    EXPECT_EQ(b->next(out::PmTyping), "Alice:4") << bad;
  }
  // 4000 characters is the bound. One more and the message is refused whole, with a notice to the
  // sender, and not cut: the next text Bob receives is the one made of 'y'.
  a->send(in::PmSend, "Bob:" + QString(4001, u'x'));
  EXPECT_TRUE(a->next(out::NoticeAttention));
  a->send(in::PmSend, "Bob:" + QString(4000, u'y'));
  EXPECT_EQ(b->next(out::PmText), "Alice:" + QString(4000, u'y'));
}

// Carol signs on with an empty list and changes it in both ways, by adding one nick and by sending
// a whole list. Each change is answered with the list as the server stored it, followed by the
// records of those on it who are online.
TEST_F(Standin, BuddyListsAreStoredAndAnswered) {
  auto carol = member("Carol", "carol-pass");
  auto a = alice();
  EXPECT_EQ(carol->next(out::BuddyRoster), "");
  carol->send(in::BuddyAdd, "alice");
  // A nick added without a group goes into "Buddies", and "alice" takes the spelling of the
  // account.
  EXPECT_EQ(carol->next(out::BuddyRoster), "Buddies.Alice:");
  EXPECT_EQ(carol->next(out::BuddyStatusChanged), "+;Buddies.Alice;False;False;False;6.1.0;:");
  // "bad entry" and "Friends.", which has no nick, are left out and the others kept. Bob is stored
  // but offline, so just Alice's record follows; his comes when he signs on.
  carol->send(in::BuddySaveList, "Work.Alice:Friends.Bob:bad entry:Friends.:");
  EXPECT_EQ(carol->next(out::BuddyRoster), "Work.Alice:Friends.Bob:");
  EXPECT_EQ(carol->next(out::BuddyStatusChanged), "+;Work.Alice;False;False;False;6.1.0;:");
  auto b = bob();
  EXPECT_EQ(carol->next(out::BuddyStatusChanged), "+;Friends.Bob;False;False;False;6.1.0;");
  EXPECT_EQ(server->accounts().find("carol")->buddies, QStringList({"Work.Alice", "Friends.Bob"}));

  // Entries the list cannot hold are left out; a nick stays in its first group.
  const QString longName(41, 'x');
  // Left out are the second entry for Alice, a group and a nick of 41 characters, and two nicks
  // with control characters. Work.Fay at the end shows that a bad entry does not stop the reading
  // of those after it.
  carol->send(in::BuddySaveList, "Work.Alice:Friends.alice:Friends.Bob:" + longName + ".Dan:Work." +
                                     longName + ":Work.Tab\tbed:Work.Ed" + QChar(1) + ":Work.Fay:");
  EXPECT_EQ(carol->next(out::BuddyRoster), "Work.Alice:Friends.Bob:Work.Fay:");
}

// The presence records `watcher` has had once the server handled all that
// `subject` sent: the answer to the watcher's own round trip comes after them.
QStringList presenceHeard(RawClient &subject, RawClient &watcher) {
  // The order matters: once the subject's sync is answered its changes have been passed on, so the
  // watcher's answer comes behind them. The records are taken out, so the next call starts from
  // nothing; calls whose result is ignored serve to clear old records. Subject and watcher may be
  // the same client.
  EXPECT_TRUE(subject.sync());
  EXPECT_TRUE(watcher.sync());
  QStringList records;
  while (const auto r = watcher.next(out::BuddyStatusChanged, 0)) records.append(*r);
  return records;
}

// A watcher hears of a member exactly while the member is on its list, under
// the group the list gives now, whatever the letter case of the entry.
TEST_F(Standin, PresenceFollowsEachChangeToTheWatchersList) {
  auto carol = member("Carol", "carol-pass");
  auto a = alice();
  struct Step {
    const char *what;
    std::optional<msg::Id> change;  // what Carol sends about her list, if anything
    QString list;
    QString aliceSays;
    QStringList carolHears;
  };
  // Both Carol's list and Alice's away state carry over from step to step. "Work.alice" is typed
  // in lower case, yet the record names "Work.Alice": the group comes from the list, the nick from
  // the account. Where Alice is not listed, nothing at all may arrive.
  const Step steps[] = {
      {"not on the list", {}, "", "/away one", {}},
      {"added", in::BuddyAdd, "alice", "/back", {"u;Buddies.Alice;False;False;False;6.1.0;"}},
      {"moved to another group",
       in::BuddySaveList,
       "Work.Bob:Work.alice:",
       "/away two",
       {"u;Work.Alice;True;False;False;6.1.0;two"}},
      {"taken off", in::BuddySaveList, "Work.Bob:", "/back", {}},
      {"listed again in capitals",
       in::BuddySaveList,
       "Pals.ALICE:Work.Bob:",
       "/away three",
       {"u;Pals.Alice;True;False;False;6.1.0;three"}},
      {"the list emptied", in::BuddySaveList, "", "/back", {}},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    if (step.change) {
      carol->send(*step.change, step.list);
      ASSERT_TRUE(carol->next(out::BuddyRoster));
      presenceHeard(*carol, *carol);  // the batch of who is online now
    }
    a->send(in::SessionCommand, step.aliceSays);
    EXPECT_EQ(presenceHeard(*a, *carol), step.carolHears);
  }
}

// A watcher hears once per change while signed on, whichever connection it
// is on now and whatever letter case either nick has taken.
TEST_F(Standin, PresenceReachesEachWatcherOnceWhileItIsSignedOn) {
  auto b = bob();
  auto a = alice();  // Alice lists Bob
  // Clears the records of the two sign-ons, so that the comparison below sees just the change that
  // follows.
  presenceHeard(*b, *a);
  b->send(in::SessionCommand, "/away one");
  EXPECT_EQ(presenceHeard(*b, *a), QStringList{"u;Buddies.Bob;True;False;False;6.1.0;one"});

  a.reset();
  ASSERT_TRUE(waitUntil([&] { return !server->hub().online("Alice"); }));
  b->send(in::SessionCommand, "/back");
  ASSERT_TRUE(b->sync()) << "a watcher gone is not told";

  // If the server had kept Alice as a watcher from her first session, she would now be told twice;
  // comparing the whole list of records catches that.
  a = alice();
  presenceHeard(*b, *a);
  b->send(in::SessionCommand, "/away two");
  EXPECT_EQ(presenceHeard(*b, *a), QStringList{"u;Buddies.Bob;True;False;False;6.1.0;two"})
      << "back again: told once";

  auto elsewhere = alice();
  EXPECT_TRUE(a->waitClosed()) << "logged in from another place";
  presenceHeard(*b, *elsewhere);
  b->send(in::SessionCommand, "/back");
  EXPECT_EQ(presenceHeard(*b, *elsewhere), QStringList{"u;Buddies.Bob;False;False;False;6.1.0;"});

  // The confirmation from the sign-on is still unread and has to be taken first, or the wait after
  // the rename would return the old "Alice".
  ASSERT_EQ(elsewhere->next(out::SessionNickConfirmed), "Alice") << "at sign-on";
  elsewhere->send(in::AccountFormatNick, "ALICE");
  ASSERT_EQ(elsewhere->next(out::SessionNickConfirmed), "ALICE");
  b->send(in::SessionCommand, "/away three");
  EXPECT_EQ(presenceHeard(*b, *elsewhere), QStringList{"u;Buddies.Bob;True;False;False;6.1.0;three"})
      << "the watcher renamed";

  // The new spelling reaches the watcher as an update that keeps the away flag and text.
  b->send(in::AccountFormatNick, "BOB");
  EXPECT_EQ(presenceHeard(*b, *elsewhere), QStringList{"u;Buddies.BOB;True;False;False;6.1.0;three"})
      << "the member watched renamed";

  b.reset();
  // The farewell record still carries the away state Bob left in. The checks after it make sure
  // that it came just once.
  EXPECT_EQ(elsewhere->next(out::BuddyStatusChanged), "-;Buddies.BOB;True;False;False;6.1.0;three");
  EXPECT_TRUE(elsewhere->sync());
  EXPECT_TRUE(elsewhere->unread(out::BuddyStatusChanged).isEmpty());
}

// What a session is told when a newer login takes its place. The tests compare it whole.
const QString kElsewhere = QStringLiteral("You have been logged in from another place.");

// A login ends every other session of its account, whatever stage it reached
// and whatever letter case either side used, and no session of anyone else.
TEST_F(Standin, ALoginEndsTheAccountsOtherSessionsOnly) {
  // How far the earlier connection got before the later login. Left and LeftLoggedIn reach the
  // same stages as SignedOn and LoggedIn but are dropped before the later login comes.
  enum class Earlier { Greeting, LoggedIn, SignedOn, Renamed, Left, LeftLoggedIn, OtherMember };
  struct Case {
    const char *what;
    Earlier earlier;
    const char *nick;  // what the later login types
    bool ends;
  };
  const Case cases[] = {
      {"signed on", Earlier::SignedOn, "Alice", true},
      {"signed on, other letter case", Earlier::SignedOn, "aLICE", true},
      {"banner not yet acknowledged", Earlier::LoggedIn, "alice", true},
      {"renamed in capitals", Earlier::Renamed, "alice", true},
      {"not logged in", Earlier::Greeting, "Alice", false},
      {"gone after sign-on", Earlier::Left, "ALICE", false},
      {"gone before sign-on", Earlier::LeftLoggedIn, "alice", false},
      {"another member", Earlier::OtherMember, "Alice", false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Held by pointer so that the cases about a vanished session can drop it halfway.
    auto earlier = std::make_unique<RawClient>(server->port());
    switch (k.earlier) {
      case Earlier::Greeting:
        earlier->send(in::SessionHello, "6.1.0");
        ASSERT_TRUE(earlier->next(out::SessionLoginPrompt));
        break;
      case Earlier::LoggedIn:
      case Earlier::LeftLoggedIn:
        earlier->send(in::SessionHello, "6.1.0");
        ASSERT_TRUE(earlier->next(out::SessionLoginPrompt));
        earlier->send(in::SessionLogin, "ALICE:alice-pass");
        ASSERT_TRUE(earlier->next(out::SessionNickConfirmed));
        break;
      case Earlier::SignedOn:
      case Earlier::Left:
        ASSERT_TRUE(earlier->signOn("alice", "alice-pass"));
        break;
      case Earlier::Renamed:
        ASSERT_TRUE(earlier->signOn("Alice", "alice-pass"));
        ASSERT_TRUE(earlier->next(out::SessionNickConfirmed)) << "at sign-on";
        earlier->send(in::AccountFormatNick, "ALICE");
        ASSERT_EQ(earlier->next(out::SessionNickConfirmed), "ALICE");
        break;
      case Earlier::OtherMember:
        ASSERT_TRUE(earlier->signOn("Bob", "bob-pass"));
        break;
    }
    if (k.earlier == Earlier::Left || k.earlier == Earlier::LeftLoggedIn) {
      earlier.reset();
      // The server must have noticed the drop, or the later login would meet a session that still
      // looks alive.
      ASSERT_TRUE(waitUntil([&] { return server->hub().clients().isEmpty(); }));
    }

    auto later = std::make_unique<RawClient>(server->port());
    ASSERT_TRUE(later->signOn(k.nick, "alice-pass"));
    if (k.ends) {
      EXPECT_EQ(earlier->next(out::NoticeAttention), kElsewhere);
      EXPECT_TRUE(earlier->waitClosed());
    } else if (earlier) {
      // Before sign-on the server ignores console lines, so sync() would wait in vain; a second
      // hello shows instead that the connection lives.
      if (k.earlier == Earlier::Greeting) {
        earlier->send(in::SessionHello, "6.1.0");
        EXPECT_TRUE(earlier->next(out::SessionLoginPrompt)) << "still open";
      } else {
        EXPECT_TRUE(earlier->sync()) << "still open";
      }
      EXPECT_TRUE(earlier->unread(out::NoticeAttention).isEmpty());
    }
    EXPECT_TRUE(later->sync());
    // The login that ends the others must not end or warn itself.
    EXPECT_TRUE(later->unread(out::NoticeAttention).isEmpty());

    // The later session is the one a third login ends.
    auto third = std::make_unique<RawClient>(server->port());
    ASSERT_TRUE(third->signOn("alice", "alice-pass"));
    EXPECT_EQ(later->next(out::NoticeAttention), kElsewhere);
    EXPECT_TRUE(later->waitClosed());
    EXPECT_TRUE(third->sync());

    earlier.reset();
    later.reset();
    third.reset();
    // Every connection of this case must be gone before the next begins, or its logins would end
    // sessions left over from here.
    ASSERT_TRUE(waitUntil([&] { return server->hub().clients().isEmpty(); }));
  }
}

// Logins of one account that arrive together, their passwords checked side
// by side: one session is left, and it is the one the next login ends.
TEST_F(Standin, LoginsOfOneAccountAtOnceLeaveOneSession) {
  // One account in four spellings: the sessions must be matched by account and not by the text
  // typed.
  const QStringList nicks{"Alice", "alice", "ALICE", "aLiCe"};
  std::vector<std::unique_ptr<RawClient>> clients;
  // All four are brought to the prompt first, so that the logins in the next loop arrive close
  // together and none has finished before the others are sent.
  for (qsizetype i = 0; i < nicks.size(); ++i) {
    clients.push_back(std::make_unique<RawClient>(server->port()));
    clients.back()->send(in::SessionHello, "6.1.0");
    ASSERT_TRUE(clients.back()->next(out::SessionLoginPrompt));
  }
  for (std::size_t i = 0; i < clients.size(); ++i)
    clients[i]->send(in::SessionLogin, nicks[qsizetype(i)] + ":alice-pass");
  // Each of them passes the password check and is confirmed before it is ended, so none is refused
  // for a wrong reason.
  for (auto &c : clients) ASSERT_EQ(c->next(out::SessionNickConfirmed), "Alice");
  ASSERT_TRUE(waitUntil([&] {
    return std::count_if(clients.begin(), clients.end(), [](const auto &c) { return c->isOpen(); }) == 1;
  }));
  RawClient *left = nullptr;
  for (auto &c : clients) {
    if (c->isOpen()) {
      left = c.get();
      EXPECT_TRUE(c->unread(out::NoticeAttention).isEmpty());
    } else {
      // Exactly one notice each: a session must not be ended again by the logins that follow.
      EXPECT_EQ(c->unread(out::NoticeAttention), QList<QString>{kElsewhere});
    }
  }
  ASSERT_TRUE(left);
  // The survivor had logged in but not yet acknowledged its banner. It must still be able to
  // finish its sign-on.
  left->send(in::SessionAdAck, "OK");
  ASSERT_TRUE(left->next(out::SessionSignedOn));

  RawClient next(server->port());
  ASSERT_TRUE(next.signOn("Alice", "alice-pass"));
  EXPECT_EQ(left->next(out::NoticeAttention), kElsewhere);
  EXPECT_TRUE(left->waitClosed());
  EXPECT_TRUE(next.sync());
}

// A list from the accounts file may name a member twice, in any letter case,
// with or without a group, and its owner too: one record each, in the first
// group, and none about oneself.
TEST_F(Standin, PresenceFromAStoredListWithRepeatsAndItsOwner) {
  // Written straight into the store, before Carol signs on, because a list sent by a client would
  // have its repeats removed.
  server->accounts().find("Carol")->buddies = {"Work.bob", "Friends.BOB", "Carol", "Self.carol", "Alice"};
  auto carol = member("Carol", "carol-pass");
  presenceHeard(*carol, *carol);
  auto b = bob();
  // Bob is listed as "Work.bob" and "Friends.BOB": the first entry gives the group, and the second
  // adds no record.
  EXPECT_EQ(presenceHeard(*b, *carol), QStringList{"+;Work.Bob;False;False;False;6.1.0;"});
  auto a = alice();
  // "Alice" stands in the list without a group and is shown under "Buddies".
  EXPECT_EQ(presenceHeard(*a, *carol), QStringList{"+;Buddies.Alice;False;False;False;6.1.0;"});
  carol->send(in::SessionCommand, "/away");
  ASSERT_TRUE(carol->next(out::AwayChanged));
  // Carol's own nick is on her list twice, yet her going away tells her nothing about herself.
  EXPECT_EQ(presenceHeard(*carol, *carol), QStringList{});
}

// A member's version and away text reach the watchers without anything that
// would cut or shift the fields of the record.
TEST_F(Standin, PresenceRecordsCarryNoSeparatorsFromAMember) {
  auto a = alice();
  RawClient b(server->port());
  // The version is taken from the hello. ';' would shift the fields, ':' would end the record, and
  // the line break goes too: what Alice sees is "610".
  b.send(in::SessionHello, QStringLiteral("6;1:0\r\n"));
  ASSERT_TRUE(b.next(out::SessionLoginPrompt));
  b.send(in::SessionLogin, "Bob:bob-pass");
  ASSERT_TRUE(b.next(out::SessionAdBanner));
  b.send(in::SessionAdAck, "OK");
  EXPECT_EQ(a->next(out::BuddyStatusChanged), "+;Buddies.Bob;False;False;False;610;");
  b.send(in::SessionCommand, QStringLiteral("/away gone; back at 3:30\r\nreally"));
  // The away text is the last field, so its ';' can stay while the ':' and the line break are
  // removed: "3:30" arrives as "330" and "really" follows directly.
  EXPECT_EQ(a->next(out::BuddyStatusChanged), "u;Buddies.Bob;True;False;False;610;gone; back at 330really");
}

// Sends a letter, reads it, deletes it and finds the box empty. A letter is posted as recipient,
// body and subject and listed as sender, date, body and subject.
TEST_F(Standin, MailRoundTrip) {
  auto a = alice();
  auto b = bob();
  a->send(in::MailPost, QStringList{"Bob", "Hi Bob<br>see you", "Plans"}.join(F) + R);
  EXPECT_TRUE(a->next(out::MailSent));
  EXPECT_TRUE(b->next(out::MailArrived));
  b->send(in::MailGetInbox, "Mail-Recv");
  const auto inbox = b->next(out::MailInboxList);
  ASSERT_TRUE(inbox);
  // Cut twice: the text before the first R is the first letter, and its fields are then cut at F.
  const QList<QString> rec = split(split(*inbox, R).value(0), F, 4);
  ASSERT_EQ(rec.size(), 4);
  EXPECT_EQ(rec[0], "Alice");
  // The date is compared by its form, since its value depends on when the test runs. The same text
  // serves below to name the letter to be deleted.
  EXPECT_TRUE(QRegularExpression("^\\d{1,2}/\\d{1,2}/\\d{4} - \\d{1,2}:\\d\\d:\\d\\d (AM|PM)$")
                  .match(rec[1])
                  .hasMatch())
      << rec[1].toStdString();
  EXPECT_EQ(rec[2], "Hi Bob<br>see you");
  EXPECT_EQ(rec[3], "Plans");

  // A letter is named by sender, date and subject. The second entry matches nothing in the box, so
  // the answer must leave it out and still confirm the first.
  const QString deletion = QStringList{"Alice", rec[1], "Plans"}.join(F) + R;
  b->send(in::MailDelete, deletion + QStringList{"Nobody", "1/1/2000 - 1:00:00 AM", "x"}.join(F) + R);
  EXPECT_EQ(b->next(out::MailInboxPruned), deletion) << "only what was deleted is named";
  b->send(in::MailGetInbox, "Mail-Recv");
  EXPECT_EQ(b->next(out::MailInboxList), "");

  // One unknown recipient: nobody gets the letter.
  a->send(in::MailPost,
          QStringList{"Bob", "x", "y"}.join(F) + R + QStringList{"Ghost", "x", "y"}.join(F) + R);
  EXPECT_TRUE(a->next(out::MailComposeFailed));
  // The letter to Ghost failed, so Bob's copy must not be there either: the recipients are checked
  // before anything is delivered.
  EXPECT_TRUE(server->accounts().find("bob")->mail.isEmpty());
}

// Covers the bounds on posting, the merging of repeated recipients, the cleaning of separators and
// control characters, and that a member can list and delete only from the box that is her own.
TEST_F(Standin, MailKeepsToEachMembersOwnBoxWithinBoundsAndCleansWhatIsRelayed) {
  auto a = alice();
  auto b = bob();
  const QString longText(MailService::kMaxBody + 1, u'x');
  QStringList tooMany;
  // Up to and including the bound, so one recipient too many. All of them are Bob: the bound
  // counts the entries sent, before repeated names are merged into one.
  for (int i = 0; i <= MailService::kMaxRecipients; ++i) tooMany << "Bob";
  struct Case {
    const char *what;
    QString payload;
  };
  // The third payload repeats the rest of the letter between the names and after the last one. The
  // fourth has records but no name in them, just spaces.
  const Case refused[] = {
      {"a body over the bound", QStringList{"Bob", longText, "s"}.join(F) + R},
      {"a subject over the bound", QStringList{"Bob", "b", QString(MailService::kMaxSubject + 1, u's')}.join(F) + R},
      {"too many members", tooMany.join(QString(F) + "b" + F + "s" + R) + F + "b" + F + "s" + R},
      {"nobody to send to", QString(R) + "  " + R},
  };
  for (const Case &c : refused) {
    a->send(in::MailPost, c.payload);
    EXPECT_TRUE(a->next(out::MailComposeFailed)) << c.what;
  }
  EXPECT_TRUE(server->accounts().find("bob")->mail.isEmpty());

  // Bob named twice gets one copy; the subject's separator and the body's
  // control characters do not reach his records.
  a->send(in::MailPost, QStringList{"Bob", "one\ttwo", QString("Plans") + F + "x"}.join(F) + R +
                            QStringList{" bob ", "again", "dup"}.join(F) + R);
  EXPECT_TRUE(a->next(out::MailSent));
  EXPECT_TRUE(b->next(out::MailArrived));
  // A reference to the stored box itself, which stays in use below for the date and subject of
  // Bob's letter.
  const auto &box = server->accounts().find("bob")->mail;
  ASSERT_EQ(box.size(), 1);
  // Everything after the second F is the subject, and the separator inside is dropped: "Plans" F
  // "x" becomes "Plansx". Of the two copies for Bob the first is kept, so "dup" is gone.
  EXPECT_EQ(box[0].subject, "Plansx");
  EXPECT_EQ(box[0].body, "onetwo");

  // Alice's box is her own: she lists nothing of Bob's and cannot delete it.
  a->send(in::MailGetInbox, "Mail-Recv");
  EXPECT_EQ(a->next(out::MailInboxList), "");
  // The date and subject are those of Bob's letter, but the deletion looks in Alice's own box,
  // finds nothing and answers with an empty list.
  a->send(in::MailDelete, QStringList{"Alice", box[0].date, box[0].subject}.join(F) + R);
  EXPECT_EQ(a->next(out::MailInboxPruned), "");
  EXPECT_EQ(server->accounts().find("bob")->mail.size(), 1);

  // Fields one member wrote reach another's search results clean.
  b->send(in::AccountUpdateDetails,
          QStringList{"bob@example.org", "Bob Demo", QString("www.bob.org") + F + "x"}.join(F));
  EXPECT_TRUE(b->next(out::AccountDetailsSaved));
  a->send(in::SearchMembers, QStringLiteral("Homepage") + F + "bob.org");
  const auto results = a->next(out::SearchResultList);
  ASSERT_TRUE(results);
  EXPECT_EQ(split(split(*results, R).value(0), F).value(2), "www.bob.orgx");
  // One record end means one result: the F typed into the homepage neither added a field nor broke
  // the record.
  EXPECT_EQ(results->count(R), 1);
}

// One member, however many mails he sends at once, fills only his share of
// another's mailbox: the others can still write to her.
TEST_F(Standin, NoMemberFillsAnothersMailbox) {
  auto a = alice();
  auto b = bob();
  auto carol = member("Carol", "carol-pass");
  const QString letter = QStringList{"Carol", "spam", "again"}.join(F) + R;
  QByteArray write;
  // Five letters more than a whole mailbox would hold, all in one write, so that the share of one
  // sender is reached long before the box could fill up.
  for (int i = 0; i < MailService::kMaxInbox + 5; ++i)
    write += *BuildServerPacket(cp1252::toWire(letter), in::MailPost.type, in::MailPost.subtype);
  a->sendBytes(write);
  ASSERT_TRUE(a->sync());
  // Each letter has its own answer: the first kMaxFromOneMember are sent, and each of the others
  // is refused.
  EXPECT_EQ(a->unread(out::MailSent).size(), MailService::kMaxFromOneMember);
  const QList<QString> refusals = a->unread(out::MailComposeFailed);
  EXPECT_EQ(refusals.size(), MailService::kMaxInbox + 5 - MailService::kMaxFromOneMember);
  EXPECT_EQ(refusals.value(0), QStringLiteral("The mailbox of Carol already holds %1 messages from you.")
                                   .arg(MailService::kMaxFromOneMember));

  b->send(in::MailPost, QStringList{"carol", "hello", "from Bob"}.join(F) + R);
  EXPECT_TRUE(b->next(out::MailSent));
  // Alice's full share and Bob's one letter. Carol is told of each letter stored and of none that
  // was refused.
  EXPECT_EQ(server->accounts().find("Carol")->mail.size(), MailService::kMaxFromOneMember + 1);
  ASSERT_TRUE(carol->sync());
  EXPECT_EQ(carol->unread(out::MailArrived).size(), MailService::kMaxFromOneMember + 1);
}

// A profile over its bound is refused and the old one kept, while an away text is cleaned of
// control characters and accepted.
TEST_F(Standin, ProfilesAndAwayTextsKeepTheirBounds) {
  auto a = alice();
  auto b = bob();
  // One character over the bound of 10000. The demo text that Bob reads next shows that the stored
  // profile was not touched.
  a->send(in::ProfileSave, QString(10001, u'p'));
  EXPECT_TRUE(a->next(out::NoticeAttention)) << "a profile over the client's limit is refused, not cut";
  b->send(in::ProfileGet, "alice");
  EXPECT_EQ(b->next(out::ProfileContent), "Alice:<b>Alice</b> is a demo member of the development server.");
  a->send(in::ProfileSave, "line one\r\n<i>line two</i>");
  b->send(in::ProfileGet, "ALICE");
  EXPECT_EQ(b->next(out::ProfileContent), "Alice:line one\r\n<i>line two</i>");

  // Taken out so that the next record Bob waits for is the one about Alice going away.
  EXPECT_TRUE(b->next(out::BuddyStatusChanged)) << "who of Bob's buddies was online at his sign-on";
  a->send(in::SessionCommand,
          "/away pasted\r\nlines\x01"
          "here");
  EXPECT_EQ(a->next(out::AwayChanged), "True;pastedlineshere");
  EXPECT_EQ(b->next(out::BuddyStatusChanged), "u;Buddies.Alice;True;False;False;6.1.0;pastedlineshere");
}

TEST_F(Standin, DirectSignalsCarryTheSendersAddress) {
  auto a = alice();
  auto b = bob();
  const char *signals[][2] = {
      {"Bob:1:2000", "Alice:2130706433:1:2000"},
      {"bob:3:Connection refused: no listener", "Alice:2130706433:3:Connection refused: no listener"},
      {"Bob:5:0", "Alice:2130706433:5:0"},
  };
  for (auto &s : signals) {
    a->send(in::DirectSignal, s[0]);
    EXPECT_EQ(b->next(out::DirectNotice), s[1]);
  }
}

// The code must be a single digit from 1 to 5, so "01" and " 1" are refused along with 0 and 6.
// With code 1 the argument must be a number from 1 to 65535 with nothing behind it. A signal to
// oneself is dropped.
TEST_F(Standin, DirectSignalsCarryOnlyTheirCodeAndACleanArgument) {
  auto a = alice();
  auto b = bob();
  // Each refused signal is followed by a good one, which must come next.
  const char *refused[] = {"Bob:0:0",  "Bob:6:0",      "Bob:01:2000", "Bob: 1:2000",
                           "Bob:1:",   "Bob:1:0",      "Bob:1:65536", "Bob:1:20x0",
                           "Bob:1:-1", "Bob:1:2000:3", "Alice:1:2000"};
  for (const char *bad : refused) {
    a->send(in::DirectSignal, bad);
    a->send(in::DirectSignal, "Bob:5:0");
    EXPECT_EQ(b->next(out::DirectNotice), "Alice:2130706433:5:0") << bad;
  }
  EXPECT_TRUE(a->unread(out::DirectNotice).isEmpty()) << "nobody links with himself";
  // Codes 2, 4 and 5 lose whatever argument came with them and carry 0. The text of code 3 loses
  // its control characters and is cut to 200, so 300 letters arrive as 200. 65535 is the highest
  // number code 1 lets through.
  const QString cleaned[][2] = {
      {"Bob:2:anything", "Alice:2130706433:2:0"},
      {"Bob:4:1:2:3", "Alice:2130706433:4:0"},
      {"Bob:5:", "Alice:2130706433:5:0"},
      {"Bob:3:two\r\nlines\x01 here", "Alice:2130706433:3:twolines here"},
      {"Bob:3:" + QString(300, u'e'), "Alice:2130706433:3:" + QString(200, u'e')},
      {"Bob:1:65535", "Alice:2130706433:1:65535"},
  };
  for (const auto &c : cleaned) {
    a->send(in::DirectSignal, c[0]);
    EXPECT_EQ(b->next(out::DirectNotice), c[1]) << c[0].toStdString();
  }
}

TEST_F(Standin, TheConsoleTellsAMemberTheAddressItIsSeenAt) {
  auto a = alice();
  a->send(in::SessionCommand, "/ip");
  EXPECT_EQ(a->next(out::SessionOwnAddress), "127.0.0.1");
}

// The hello goes last on purpose: frames of one connection are handled in order, so its prompt
// shows that the message and the join were already dealt with.
TEST_F(Standin, MemberMessagesBeforeSignOnAreIgnored) {
  auto b = bob();
  RawClient stranger(server->port());
  stranger.send(in::PmSend, "Bob:spam");
  stranger.send(in::RoomJoin, "Lobby");
  stranger.send(in::SessionHello, "6.1.0");
  ASSERT_TRUE(stranger.next(out::SessionLoginPrompt));
  ASSERT_TRUE(b->sync());
  EXPECT_TRUE(b->unread(out::PmText).isEmpty());
  EXPECT_TRUE(stranger.unread(out::RoomJoined).isEmpty());
}

// Once the bytes are not a frame the server cannot find the start of the next one, so it ends the
// connection. Alice, in a room at the time, must notice nothing.
TEST_F(Standin, BadFramesCloseOnlyThatConnection) {
  auto a = alice();
  a->send(in::RoomJoin, "Lobby");
  ASSERT_TRUE(a->next(out::RoomJoined));
  // Plain text, a frame with another second byte than the good tag, and a length of 0x7fffffff,
  // for which the server must not wait or set memory aside.
  const QByteArray bad[] = {
      "GET / HTTP/1.0\r\n\r\n", bytesOf({'*', 21, 0, 0, 0, 0, 0, 1, 0, 4}),  // wrong tag
      bytesOf({'*', 20, 0x7f, 0xff, 0xff, 0xff, 0, 2, 0, 7}),                // absurd length
  };
  for (const QByteArray &bytes : bad) {
    RawClient c(server->port());
    // Signed on first, so that the bad bytes hit a working session. Bob can sign on again in the
    // next round because the closed session is gone.
    ASSERT_TRUE(c.signOn("Bob", "bob-pass"));
    c.sendBytes(bytes);
    EXPECT_TRUE(c.waitClosed());
  }
  a->send(in::RoomSay, "Lobby:still here");
  EXPECT_TRUE(a->next(out::RoomText).has_value());
  EXPECT_TRUE(a->isOpen());
}

TEST_F(Standin, SilentMembersArePingedOut) {
  // The server of SetUp() is destroyed before a second one is built on the same directory with a
  // ping every 20 ms.
  server.reset();
  startServer(20);
  auto quiet = alice();
  auto b = bob();
  // RawClient leaves pings unanswered unless told otherwise. That is what sets Bob apart from the
  // quiet member, who is closed.
  b->answerPings = true;
  EXPECT_TRUE(quiet->next(out::SessionPing));
  EXPECT_TRUE(quiet->waitClosed(10000));
  EXPECT_TRUE(b->isOpen());
  EXPECT_TRUE(b->sync());
}

// Sends each payload under each id, 29 ids times 7 payloads, both from a signed-on member and from
// a connection that never logged in. Neither may be closed by it, and the accounts must stay as
// they were.
TEST_F(Standin, MalformedPayloadsChangeNothingElse) {
  // The last four are given as bare numbers and not by name.
  const Id ids[] = {in::SessionLogin,
                    in::AccountFormatNick,
                    in::AccountChangePassword,
                    in::SessionAdAck,
                    in::AccountUpdateDetails,
                    in::MailPost,
                    in::MailDelete,
                    in::SessionCommand,
                    in::RoomInvite,
                    in::RoomJoin,
                    in::RoomCreate,
                    in::RoomLeave,
                    in::RoomSay,
                    in::PmSend,
                    in::UserLocate,
                    in::ProfileGet,
                    in::BuddySaveList,
                    in::BuddyAdd,
                    in::DirectSignal,
                    in::PmSendTyping,
                    in::RegisterSubmit,
                    in::SearchMembers,
                    in::TableCreate,
                    in::TableJoin,
                    in::TableAct,
                    Id{0, 0},
                    Id{2, 6},
                    Id{5, 1},
                    Id{65535, 65535}};
  // Empty fields, separators with nothing between them, control characters down to zero, and
  // console lines without a command or without its arguments.
  const QString payloads[] = {"", ":", ";;;", QString(F) + R + QChar(3) + QChar(0), "::::", "/", "/kick"};
  // A second between messages: the flood limit is not what this is about.
  QDateTime now(QDate(2026, 1, 2), QTime(12, 0));
  // The clock moves on one second each time it is asked, not with real time.
  Clock::setNowSource([&now] { return now = now.addSecs(1); });
  // The source refers to the local `now`. This object is declared after it and so destroyed first,
  // which takes the source away before `now` is gone, also when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { Clock::setNowSource({}); }
  } restore;
  auto a = alice();
  RawClient stranger(server->port());
  for (const Id &id : ids)
    for (const QString &p : payloads) {
      a->send(id, p);
      stranger.send(id, p);
    }
  ASSERT_TRUE(a->sync());
  EXPECT_TRUE(a->isOpen());
  // The stranger sent empty and broken logins among the rest. An answered hello shows that its
  // link is still open and can still be used.
  stranger.send(in::SessionHello, "6.1.0");
  EXPECT_TRUE(stranger.next(out::SessionLoginPrompt));
  EXPECT_EQ(server->accounts().all().size(), AccountStore::demoAccounts().size());
  auto b = bob();
  EXPECT_TRUE(b->isOpen());
}

// The mark in front of an administrator's nick lies outside ASCII. On the wire it has to be the
// one byte of Windows-1252, not the two that UTF-8 would need.
TEST_F(Standin, RankMarksTravelAsSingleBytes) {
  auto admin = member("Admin", "admin-pass");
  admin->send(in::RoomJoin, "Help Desk");
  const auto users = admin->next(out::RoomUsers);
  ASSERT_TRUE(users);
  // The literal is in two parts because a hex escape takes as many hex digits as follow: written
  // together, the "Ad" of "Admin" would become part of it.
  EXPECT_EQ(cp1252::toWire(*users), QByteArray("Help Desk:@\xB3"
                                               "Admin;"));
}

// Changes password, details and the spelling of the nick in one session, then logs in again to see
// that the changes belong to the account and not to the session.
TEST_F(Standin, AccountChanges) {
  auto a = alice();
  // Old and new password with a ';' between them. A wrong old one is refused, and so is a new one
  // that is too short.
  a->send(in::AccountChangePassword, "not-it;new-pass1");
  EXPECT_TRUE(a->next(out::NoticeAttention));
  a->send(in::AccountChangePassword, "alice-pass;abc");
  EXPECT_TRUE(a->next(out::NoticeAttention)) << "too short";
  a->send(in::AccountChangePassword, "alice-pass;new-pass1");
  EXPECT_EQ(a->next(out::AccountStoredPassword), "new-pass1");
  EXPECT_TRUE(a->next(out::NoticeSuccess));

  a->send(in::AccountUpdateDetails,
          QStringList{"al@example.org", "Alice Liddell", "http://al.example"}.join(F));
  EXPECT_TRUE(a->next(out::AccountDetailsSaved));
  a->send(in::AccountGetDetails, "get");
  EXPECT_EQ(a->next(out::AccountDetails),
            QStringList({"al@example.org", "Alice Liddell", "http://al.example"}).join(F));

  // Takes the confirmation left from the sign-on, so that the one after the rename is not mistaken
  // for it.
  EXPECT_EQ(a->next(out::SessionNickConfirmed), "Alice");
  a->send(in::AccountFormatNick, "Bob");
  EXPECT_TRUE(a->next(out::NoticeAttention)) << "only the letter case may change";
  a->send(in::AccountFormatNick, "ALICE");
  EXPECT_EQ(a->next(out::SessionNickConfirmed), "ALICE");

  // The password from before the change no longer opens the account, and this refusal closes the
  // connection as any wrong password does. The login goes out without a hello.
  RawClient old(server->port());
  old.send(in::SessionLogin, "alice:alice-pass");
  EXPECT_TRUE(old.next(out::NoticeAttention));
  EXPECT_TRUE(old.waitClosed());
  auto again = member("alice", "new-pass1");
  // A member may write to himself, and the sender is shown with the spelling chosen above although
  // he logged in as "alice".
  again->send(in::PmSend, "alice:note to self");
  EXPECT_EQ(again->next(out::PmText), "ALICE:note to self");
}

// What is typed in a room reaches the others without control characters and up to
// RoomService::kMaxLine. A line past that is dropped and its sender told.
TEST_F(Standin, RoomLinesAreCleanedAndBounded) {
  auto a = alice();
  auto b = bob();
  a->send(in::RoomJoin, "Lobby");
  b->send(in::RoomJoin, "Lobby");
  ASSERT_TRUE(b->next(out::RoomJoined));
  ASSERT_TRUE(a->next(out::RoomText));  // the topic
  ASSERT_TRUE(a->next(out::RoomText));  // Bob has joined
  ASSERT_TRUE(b->next(out::RoomText));  // the topic

  // Control characters never reach another member's view; ":" does.
  b->send(in::RoomSay, QStringLiteral("Lobby:two\r\nlines\x01 at 9:30"));
  EXPECT_EQ(a->next(out::RoomText), "Lobby:Bob:twolines at 9:30");
  // Three lines go out and Alice may see one: the first is one character too long, the second is
  // empty once its control characters are removed, the third has exactly the longest length.
  b->send(in::RoomSay, "Lobby:" + QString(RoomService::kMaxLine + 1, 'x'));
  b->send(in::RoomSay, QStringLiteral("Lobby:\x02\x03"));
  b->send(in::RoomSay, "Lobby:" + QString(RoomService::kMaxLine, 'y'));
  EXPECT_EQ(a->next(out::RoomText), "Lobby:Bob:" + QString(RoomService::kMaxLine, 'y'))
      << "a line too long or with nothing left is not relayed";
  ASSERT_TRUE(b->sync());
  const QList<QString> toBob = b->unread(out::RoomText);
  // The sender is told inside the room, as a line from ChanHost, and not with a notice of the
  // general kind.
  EXPECT_TRUE(std::any_of(toBob.cbegin(), toBob.cend(), [](const QString &l) {
    return l.startsWith("Lobby:**ChanHost:Your line is too long");
  }));
  EXPECT_TRUE(b->unread(out::NoticeAttention).isEmpty());
}

// The same invitation is sent twice, from outside the Lobby and from inside it; just the second
// reaches Bob. The False at its end says that the Lobby asks for no password.
TEST_F(Standin, OnlyAMemberOfARoomInvitesIntoItAndTheConsoleTellsTheAddress) {
  auto a = alice();
  auto b = bob();
  a->send(in::RoomInvite, "Bob;Lobby");
  EXPECT_TRUE(a->next(out::NoticeAttention));
  // Alice has had her refusal, so an invitation sent all the same would reach Bob before this
  // answer.
  ASSERT_TRUE(b->sync());
  EXPECT_TRUE(b->unread(out::RoomInvitation).isEmpty());
  a->send(in::RoomJoin, "Lobby");
  a->send(in::RoomInvite, "Bob;Lobby");
  EXPECT_EQ(b->next(out::RoomInvitation), "Lobby;Alice;False");

  a->send(in::SessionCommand, "/myaddress");
  EXPECT_EQ(a->next(out::SessionOwnAddress), "127.0.0.1");
}

// What one member's program says about itself reaches the others' buddy
// records without the separators that would break those records.
TEST_F(Standin, RelayedVersionTextCannotBreakABuddyRecord) {
  auto a = alice();
  RawClient b(server->port());
  // ':' and ';' are taken out and the rest is kept, so the record shows "6.1.0xy". Here the
  // version goes through the usual signOn().
  b.helloVersion = QStringLiteral("6.1.0:x;y");
  ASSERT_TRUE(b.signOn("Bob", "bob-pass"));
  EXPECT_EQ(a->next(out::BuddyStatusChanged), "+;Buddies.Bob;False;False;False;6.1.0xy;");
}

// Waiting takes the oldest unread frame first, so the counts are checked in the order they were
// sent. Bob's first is 2 because his own sign-on is part of it.
TEST_F(Standin, EveryoneHearsTheOnlineCountWhenItChanges) {
  auto a = alice();
  EXPECT_EQ(a->next(out::SessionOnlineCount), "1");
  auto b = bob();
  EXPECT_EQ(a->next(out::SessionOnlineCount), "2");
  auto c = member("Carol", "carol-pass");
  EXPECT_EQ(a->next(out::SessionOnlineCount), "3");
  EXPECT_EQ(b->next(out::SessionOnlineCount), "2");
  EXPECT_EQ(b->next(out::SessionOnlineCount), "3");
  c.reset();
  EXPECT_EQ(a->next(out::SessionOnlineCount), "2");
  EXPECT_EQ(b->next(out::SessionOnlineCount), "2");
}

// The file may have been made earlier with wider permissions than the server would give it.
// Starting on it must narrow both the directory and the file to their owner.
TEST_F(Standin, TheAccountsFileIsTheOwnersOnlyWhoeverMadeItFirst) {
  server.reset();
  const QString file = dir.filePath("accounts.json");
  ASSERT_TRUE(QFile::exists(file));
  // Read and enter for everyone and write for the owner, 0755 on the directory; without the
  // execute bits the file gets 0644.
  const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                    QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
  ASSERT_TRUE(QFile::setPermissions(
      file, open & ~(QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
  startServer(60000);
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFileInfo(dir.path()).permissions() & others, 0);
  EXPECT_EQ(QFileInfo(file).permissions() & others, 0);
  // The owner needs the execute bit to enter the directory, so it may not be lost with the others.
  EXPECT_TRUE(QFileInfo(dir.path()).permissions() & QFileDevice::ExeOwner);
}

// A member whose program stops reading is disconnected once its unsent
// output passes the bound; the others chat on.
TEST_F(Standin, AMemberThatNeverReadsIsDisconnected) {
  auto a = alice();
  auto b = bob();
  for (auto *m : {a.get(), b.get()}) {
    m->send(in::RoomJoin, "Lobby");
    ASSERT_TRUE(m->next(out::RoomJoined));
  }
  a->stopReading();
  // A second between lines, as the flood limit wants.
  QDateTime now(QDate(2026, 1, 2), QTime(12, 0));
  Clock::setNowSource([&now] { return now = now.addSecs(1); });
  // Takes the clock source away before the `now` it refers to is destroyed.
  struct Restore {
    ~Restore() { Clock::setNowSource({}); }
  } restore;
  const QString line = QStringLiteral("Lobby:") + QString(60000, QLatin1Char('x'));
  // Lines worth three times the bound. The system's socket buffers take part of the output before
  // it counts as unsent in the server, so sending just the bound would not be enough.
  const qint64 lines = 3 * StandinClient::kMaxUnsentBytes / 60000;
  for (qint64 i = 0; i < lines && a->isOpen(); ++i) {
    b->send(in::RoomSay, line);
    // Bob gets a copy of each line too. He has to read them as they come, or his own output would
    // back up as Alice's does.
    ASSERT_TRUE(b->next(out::RoomText)) << i;
  }
  // The stalled program never reads the close; the others see it leave.
  EXPECT_TRUE(waitUntil([&] { return b->unread(out::RoomUsers).contains("Lobby:Bob;"); }));
  // Asked of the hub, since the stalled client does not see its own connection end.
  EXPECT_FALSE(server->hub().online("Alice"));
  EXPECT_TRUE(b->sync());
}

// However a connection is ended, a peer that stopped reading cannot keep it
// open with what is left unsent: it is cut off at the deadline.
TEST_F(Standin, AClosingConnectionWhosePeerStoppedReadingIsCutOff) {
  // Time runs a hundred times as fast, so the deadline for a closing connection passes within the
  // wait of the test.
  const ScaledClock fast(0.01);
  enum class Ending { Replaced, Suspended };
  // The suspension last: Alice cannot log in after it.
  const std::pair<const char *, Ending> cases[] = {{"replaced by a new login", Ending::Replaced},
                                                   {"suspended by a moderator", Ending::Suspended}};
  auto admin = member("Admin", "admin-pass");
  admin->send(in::RoomJoin, "Lobby");
  ASSERT_TRUE(admin->next(out::RoomJoined));
  // A long profile makes each small request cost the server about 9000 bytes of output. It is set
  // in the store directly, within the bound a member could save.
  server->accounts().find("Alice")->profile = QString(9000, u'x');
  for (const auto &[what, ending] : cases) {
    SCOPED_TRACE(what);
    auto a = alice();
    a->send(in::RoomJoin, "Lobby");
    ASSERT_TRUE(a->next(out::RoomJoined));
    a->stopReading();
    StandinClient *served = server->hub().online("Alice");
    ASSERT_TRUE(served);
    // The server destroys this client once it is closed, so the pointer may not be used after
    // that. The id is kept to look for it.
    const int id = served->id();
    // Profiles asked for and never read, until the server holds a good
    // part of them: well below what ends a slow reader.
    ASSERT_TRUE(waitUntil([&] {
      // Each round asks for about 180000 bytes more. It stops at an eighth of the bound, so that
      // the connection is ended by the case being tested and not for reading too slowly.
      for (int i = 0; i < 20; ++i) a->send(in::ProfileGet, "Alice");
      return served->unsentBytes() > StandinClient::kMaxUnsentBytes / 8;
    }));
    std::unique_ptr<RawClient> later;
    if (ending == Ending::Replaced) {
      later = alice();
    } else {
      admin->send(in::RoomSay, "Lobby:/suspend Alice");
    }
    // Looks through all connections for the id. Asking whether Alice is online would not do, as in
    // the first case her new login is.
    const auto open = [&] {
      const QList<StandinClient *> clients = server->hub().clients();
      return std::any_of(clients.begin(), clients.end(), [&](StandinClient *c) { return c->id() == id; });
    };
    EXPECT_TRUE(waitUntil([&] { return !open(); })) << "still open";
  }
}

// Pings reach only signed-on members: a connection that does not sign on in
// time is closed, at whatever stage it stopped, and a member who did is not.
// A login takes moments; a member filling in the registration form on the
// connection has longer.
TEST_F(Standin, AConnectionThatDoesNotSignOnInTimeIsClosed) {
  // Signs on before the clock is scaled and stays to the end: a member who did sign on must
  // outlast both deadlines.
  auto b = bob();
  // Scaled from here on: a minute in three seconds, ten minutes in thirty,
  // time enough for the steps below even for a sanitized stand-in on a busy
  // machine, whose password check alone may take a second.
  const ScaledClock fast(1.0 / 20);
  // Five connections stop at five stages: silent, greeted, logged in with the banner unanswered,
  // on the sign-up form, and told that the nick is unknown. The first three have a minute, the
  // last two ten.
  RawClient idle(server->port());
  RawClient greeted(server->port());
  greeted.send(in::SessionHello, "6.1.0");
  ASSERT_TRUE(greeted.next(out::SessionLoginPrompt));
  RawClient banner(server->port());
  banner.send(in::SessionHello, "6.1.0");
  banner.send(in::SessionLogin, "Alice:alice-pass");
  ASSERT_TRUE(banner.next(out::SessionAdBanner));
  RawClient form(server->port());
  form.send(in::SessionSignUpHello, "6.1.0");
  RawClient unknown(server->port());
  unknown.send(in::SessionHello, "6.1.0");
  unknown.send(in::SessionLogin, "Newcomer:new-pass");
  ASSERT_TRUE(unknown.next(out::RegisterNickUnknown));
  // The notice must be the single one each received, and it names the deadline that applied.
  for (RawClient *late : {&idle, &greeted, &banner}) {
    EXPECT_TRUE(late->waitClosed(60000)) << "well past the three seconds";
    EXPECT_EQ(late->unread(out::NoticeAttention), QList<QString>{"You did not log in within a minute."});
  }
  EXPECT_TRUE(form.isOpen() && unknown.isOpen()) << "the form takes longer to fill in";
  for (RawClient *signingUp : {&form, &unknown}) {
    EXPECT_TRUE(signingUp->waitClosed(60000)) << "well past the thirty seconds";
    EXPECT_EQ(signingUp->unread(out::NoticeAttention),
              QList<QString>{"You did not log in within 10 minutes."});
  }
  EXPECT_FALSE(server->hub().online("Alice"));
  // One of the closed connections had passed Alice's password check. Its half-made session must be
  // gone too, not just absent from those online.
  EXPECT_TRUE(server->hub().sessionsOf("Alice").isEmpty());
  EXPECT_TRUE(b->sync());
  EXPECT_TRUE(b->isOpen());
}

// One address holds a bounded number of connections that have not signed
// on: the oldest of them makes room for a newcomer. Members who signed on do
// not count, and one that is logging in is never closed: while every one in
// the way is, a newcomer is refused. Other addresses are not held up.
TEST_F(Standin, AnAddressHoldsABoundedNumberOfConnectionsNotSignedOn) {
  server.reset();
  StandinConfig config{0, 60000, dir.path()};
  // Three connections not signed on from one address, few enough to fill by hand.
  config.maxPerAddress = 3;
  server = std::make_unique<StandinServer>(config);
  ASSERT_TRUE(server->start());
  // Accounts beyond the demo members, so that three can be logging in at once while Alice and Bob
  // are signed on.
  server->accounts().create("Dave", "dave-pass");
  server->accounts().create("Erin", "erin-pass");
  RawClient alice(server->port());
  ASSERT_TRUE(alice.signOn("Alice", "alice-pass"));
  RawClient bob(server->port());
  ASSERT_TRUE(bob.signOn("Bob", "bob-pass"));
  // Past the password, short of acknowledging the banner.
  const auto logIn = [](RawClient &c, const QString &login) {
    c.send(in::SessionHello, "6.1.0");
    c.send(in::SessionLogin, login);
    return c.next(out::SessionAdBanner).has_value();
  };

  // Carol, idle and idle2 fill the three places. The newcomer is the fourth: Carol is the oldest
  // but is logging in, so idle goes. Dave's connection then pushes out idle2, which leaves Carol,
  // the newcomer and Dave.
  RawClient carol(server->port());
  ASSERT_TRUE(logIn(carol, "Carol:carol-pass"));
  RawClient idle(server->port());
  RawClient idle2(server->port());
  RawClient newcomer(server->port());
  EXPECT_TRUE(idle.waitClosed()) << "the oldest not logging in";
  RawClient dave(server->port());
  EXPECT_TRUE(idle2.waitClosed());
  ASSERT_TRUE(logIn(dave, "Dave:dave-pass"));
  ASSERT_TRUE(logIn(newcomer, "Erin:erin-pass"));

  // Nobody can make room now, so it is the new connection that gets closed.
  RawClient refused(server->port());
  EXPECT_TRUE(refused.waitClosed()) << "all three are logging in";
  RawClient elsewhere(server->port(), "127.0.0.2");
  elsewhere.send(in::SessionHello, "6.1.0");
  EXPECT_TRUE(elsewhere.next(out::SessionLoginPrompt));
  // Once signed on they no longer count, which is why a further connection is let in below.
  for (RawClient *c : {&carol, &dave, &newcomer}) {
    c->send(in::SessionAdAck, "OK");
    EXPECT_TRUE(c->next(out::SessionSignedOn)) << "never closed";
  }
  RawClient again(server->port());
  again.send(in::SessionHello, "6.1.0");
  EXPECT_TRUE(again.next(out::SessionLoginPrompt)) << "room again once they signed on";
  EXPECT_TRUE(alice.sync());
  EXPECT_TRUE(bob.sync());
}

}  // namespace

// The service's rooms are there before anyone comes, and nobody runs them:
// the first member into the general chat cannot throw the others out.
TEST_F(Standin, TheServiceRoomsExistFromStartRunByNobody) {
  // Alice is the first to come, the one who would run a room if arriving first were enough.
  auto a = alice();
  a->send(in::RoomGetList, "Get");
  const auto listing = a->next(out::RoomListing);
  ASSERT_TRUE(listing);
  for (const char *room : {"Lobby", "Help Desk", "Poker Talk", "Tavemo General Chat"})
    EXPECT_TRUE(listing->contains(F + QLatin1String(room) + F + "False" + F)) << room;
  EXPECT_FALSE(listing->contains(F + QStringLiteral("True") + R)) << "no member-created room yet";

  // As every member's on-join list sends it.
  a->send(in::RoomJoin, "tavemo general chat");
  EXPECT_EQ(a->next(out::RoomJoined), "Tavemo General Chat");
  EXPECT_EQ(a->next(out::RoomUsers), "Tavemo General Chat:Alice;") << "no owner's mark";
  auto b = bob();
  b->send(in::RoomJoin, "Tavemo General Chat");
  EXPECT_EQ(b->next(out::RoomUsers), "Tavemo General Chat:Alice;Bob;");
  a->send(in::RoomSay, "Tavemo General Chat:/kick Bob:mine");
  a->send(in::RoomSay, "Tavemo General Chat:/topic Mine now");
  // Alice's sync shows that both commands were handled; Bob's, further down, that no removal was
  // on its way to him.
  ASSERT_TRUE(a->sync());
  EXPECT_TRUE(a->unread(out::RoomText).contains("Tavemo General Chat:**ChanHost:You have no right to /kick."));
  EXPECT_TRUE(a->unread(out::RoomText).contains(
      "Tavemo General Chat:**ChanHost:Only a channel operator can change the topic."));
  ASSERT_TRUE(b->sync());
  EXPECT_TRUE(b->unread(out::RoomRemoved).isEmpty());

  // Empty again, it stays.
  a->send(in::RoomLeave, "Tavemo General Chat");
  b->send(in::RoomLeave, "Tavemo General Chat");
  ASSERT_TRUE(a->sync());
  ASSERT_TRUE(b->sync());
  // A member's room goes with its last member; this one must still be found, and still without an
  // owner.
  ASSERT_NE(server->hub().rooms().find("tavemo general chat"), nullptr);
  EXPECT_TRUE(server->hub().rooms().find("tavemo general chat")->owner.isEmpty());
}

// The flood limit announced at sign-on is the server's rule: a burst up to
// the limit goes through, what follows is dropped (taking nothing from the
// allowance) until the member slows down, and a member who keeps on sending
// past the limit for half a minute is disconnected.
TEST_F(Standin, TheAnnouncedFloodLimitIsEnforced) {
  QDateTime now(QDate(2026, 1, 2), QTime(12, 0));
  // Time stands still, so nothing of the allowance comes back during the burst and the number of
  // lines let through is exact.
  Clock::setNowSource([&now] { return now; });
  struct Restore {
    ~Restore() { Clock::setNowSource({}); }
  } restore;
  auto a = alice();
  auto b = bob();
  for (RawClient *c : {a.get(), b.get()}) {
    c->send(in::RoomJoin, "Lobby");
    ASSERT_TRUE(c->next(out::RoomJoined));
  }
  // Frames keep their order only on one connection: Alice's lines are all
  // handled once her sync is answered, and what they relayed reaches Bob
  // before the answer to his.
  const auto relayed = [&] {
    // Once the server has closed Alice's link nothing can be synced on it, and Bob's round trip
    // has to do.
    if (a->isOpen()) {
      EXPECT_TRUE(a->sync());
    }
    EXPECT_TRUE(b->sync());
    // unread() leaves the frames where they are, so each call returns all of Alice's lines since
    // the start. "Lobby:Alice:" has 12 characters, which mid(12) cuts off.
    QStringList lines;
    for (const QString &line : b->unread(out::RoomText))
      if (line.startsWith("Lobby:Alice:")) lines << line.mid(12);
    return lines;
  };
  const int limit = Hub::kFloodLimit;
  // Three lines more than the limit, then a private message. Rooms and private messages share one
  // allowance, so the message is dropped too; the sync that follows is still answered.
  for (int i = 1; i <= limit + 3; ++i) a->send(in::RoomSay, QStringLiteral("Lobby:line %1").arg(i));
  a->send(in::PmSend, "Bob:a private line counts too");
  QStringList expected;
  for (int i = 1; i <= limit; ++i) expected << QStringLiteral("line %1").arg(i);
  EXPECT_EQ(relayed(), expected);
  EXPECT_TRUE(b->unread(out::PmText).isEmpty());
  EXPECT_EQ(a->unread(out::NoticeAttention).size(), 1) << "told once, not once a line";
  EXPECT_TRUE(a->isOpen());

  // The dropped lines took nothing: a second on, one more goes.
  now = now.addSecs(1);
  a->send(in::RoomSay, "Lobby:calm again");
  // The list begins with the lines of the burst, so what is new starts at position `limit`.
  EXPECT_EQ(relayed().mid(limit), QStringList{"calm again"});

  // Keeping on at four lines a second: one a second still goes, the member
  // is not told again, and half a minute into the drops the link ends.
  Clock::setNowSource([&now] { return now = now.addMSecs(250); });
  // At 250 ms a line, 200 lines would last 50 seconds, well past the half minute after which the
  // link is ended.
  for (int i = 0; i < 200; ++i) a->send(in::RoomSay, QStringLiteral("Lobby:again %1").arg(i));
  EXPECT_TRUE(a->waitClosed());
  // Counted from the start of the test: the warning in the burst and the farewell. No second
  // warning came in between.
  EXPECT_EQ(a->unread(out::NoticeAttention).size(), 2);
  EXPECT_EQ(a->unread(out::NoticeAttention).last(), "You have been disconnected for flooding.");
  // The burst, the one calm line, and one line a second for thirty seconds: with a limit of 10
  // that makes 41.
  EXPECT_EQ(relayed().size(), limit + 1 + 30);
  EXPECT_TRUE(waitUntil([&] { return b->unread(out::RoomUsers).contains("Lobby:Bob;"); }));
}

// Moderation is the server's: each command needs its right, whatever the
// member's menu showed, and invitations go only where they can be taken.
TEST_F(Standin, ModerationNeedsItsRightAndInvitationsReachOnlyThoseWhoCanJoin) {
  auto a = alice();
  auto b = bob();
  auto admin = member("Admin", "admin-pass");
  auto carol = member("Carol", "carol-pass");
  for (RawClient *c : {a.get(), b.get(), admin.get(), carol.get()}) {
    c->send(in::RoomJoin, "Lobby");
    ASSERT_TRUE(c->next(out::RoomJoined));
  }
  // Shows that the server has gone through the administrator's frames before the commands start.
  ASSERT_TRUE(admin->sync());

  // Bob has no rights: each command is refused to him alone.
  for (const char *command :
       {"/kick Alice:x", "/chanban Alice:x", "/ban Alice:x", "/subban Alice:x", "/suspend Alice"})
    b->send(in::RoomSay, QStringLiteral("Lobby:") + QLatin1String(command));
  ASSERT_TRUE(b->sync());
  // "Lobby:**ChanHost:" has 17 characters; what follows is the refusal itself. The whole list is
  // compared, so each command is refused once and in order.
  QStringList refusals;
  for (const QString &line : b->unread(out::RoomText))
    if (line.startsWith("Lobby:**ChanHost:You have no right")) refusals << line.mid(17);
  EXPECT_EQ(refusals, (QStringList{"You have no right to /kick.", "You have no right to /chanban.",
                                   "You have no right to /ban.", "You have no right to /subban.",
                                   "You have no right to /suspend."}));
  // Alice was named in each command. Nothing may have removed her from the Lobby.
  ASSERT_TRUE(a->sync());
  EXPECT_TRUE(a->unread(out::RoomRemoved).isEmpty());

  // Invitations: not oneself, not someone already inside.
  a->send(in::RoomInvite, "alice;Lobby");
  EXPECT_EQ(a->next(out::NoticeAttention), "You cannot invite yourself.");
  a->send(in::RoomInvite, "Bob;Lobby");
  EXPECT_EQ(a->next(out::NoticeAttention), "Bob is in Lobby already.");

  // The administrator bans Carol from the channel: out, and kept out.
  admin->send(in::RoomSay, "Lobby:/chanban carol:  flooding ");
  // The nick is typed in lower case and the reason with spaces around it; the line everyone reads
  // has the account's spelling and the bare reason.
  EXPECT_EQ(carol->next(out::RoomRemoved), "Lobby");
  EXPECT_TRUE(carol->unread(out::RoomText).contains(
      "Lobby:**ChanHost:Carol was banned from the channel by Admin (flooding)."));
  carol->send(in::RoomJoin, "Lobby");
  EXPECT_EQ(carol->next(out::NoticeAttention), "You are banned from the channel Lobby.");
  a->send(in::RoomInvite, "Carol;Lobby");
  // The refusal goes to the one who invites. Carol is not troubled with an invitation she could
  // not use.
  EXPECT_EQ(a->next(out::NoticeAttention), "Carol is banned from Lobby.");
  ASSERT_TRUE(carol->sync());
  EXPECT_TRUE(carol->unread(out::RoomInvitation).isEmpty());

  // A suspension ends Bob's connection and his next login.
  // Bob is in a second room too: each of his tabs says who and why.
  b->send(in::RoomJoin, "Help Desk");
  ASSERT_TRUE(b->next(out::RoomJoined));
  admin->send(in::RoomSay, "Lobby:/suspend Bob");
  // No reason was typed, and "No Reason" stands in for it, here and in the lines in the rooms.
  EXPECT_EQ(b->next(out::NoticeAttention), "Your account has been suspended by Admin: No Reason");
  EXPECT_TRUE(b->waitClosed());
  // A suspension takes him out of each room he is in, not just the one where the command was
  // typed.
  EXPECT_EQ(b->unread(out::RoomRemoved), (QList<QString>{"Lobby", "Help Desk"}));
  for (const QString room : {"Lobby", "Help Desk"})
    EXPECT_TRUE(b->unread(out::RoomText).contains(room + ":**ChanHost:Bob was suspended by Admin (No Reason)."))
        << room.toStdString();
  RawClient again(server->port());
  // The right password no longer helps: the login never gets as far as the banner, so signOn()
  // returns false.
  EXPECT_FALSE(again.signOn("Bob", "bob-pass"));
  ASSERT_TRUE(a->sync());
  EXPECT_TRUE(a->unread(out::RoomText).contains("Lobby:**ChanHost:Bob was suspended by Admin (No Reason)."));
}
