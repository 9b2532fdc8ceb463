#include "rawclient.h"

#include "foundation/cp1252.h"
#include "standinserver.h"
#include "support/scaledclock.h"
#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace msg;

namespace {

class Crowd : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<StandinServer>(StandinConfig{0, 60000, dir.path()});
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
  }

  static QByteArray frame(Id id, const QString &payload) {
    return *BuildServerPacket(cp1252::toWire(payload), id.type, id.subtype);
  }

  static QString registration(const QString &nick) {
    return QStringList{nick, "good-pass",    "x@example.org", "T1",      "First", "Last",
                       "",   "01\\02\\1990", "Male",          "Website", "",      "Texas - Austin"}
        .join(kField);
  }

  QTemporaryDir dir;
  std::unique_ptr<StandinServer> server;
};

// Runs `step` before each event the loop hands out, until it says it is done.
class BeforeEveryEvent : public QObject {
 public:
  explicit BeforeEveryEvent(std::function<bool(QObject *, QEvent *)> step) : m_step(std::move(step)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  bool done() const { return m_done; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Not again for the events a step hands out itself.
    if (m_done || m_inStep) return false;
    m_inStep = true;
    m_done = m_step(watched, event);
    m_inStep = false;
    return false;
  }

 private:
  std::function<bool(QObject *, QEvent *)> m_step;
  bool m_done = false;
  bool m_inStep = false;
};

// Runs `step` once, just before the first answer of the account store's
// workers reaches the server: where a connection can end while its
// password is being hashed.
class BeforeTheFirstAnswer : public BeforeEveryEvent {
 public:
  explicit BeforeTheFirstAnswer(std::function<void()> step)
      : BeforeEveryEvent([step = std::move(step)](QObject *watched, QEvent *event) {
          // The store hands its answers over through a plain object of its own.
          if (event->type() != QEvent::MetaCall || watched->metaObject() != &QObject::staticMetaObject)
            return false;
          step();
          return true;
        }) {}
};

// Counts the answers the account store's workers hand to the server.
class WorkerAnswers : public QObject {
 public:
  WorkerAnswers() { QCoreApplication::instance()->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The store hands its answers over through a plain object of its own.
    if (event->type() == QEvent::MetaCall && watched->metaObject() == &QObject::staticMetaObject) ++count;
    return false;
  }
};

// Follows, event by event on the server's loop, how many writes of the
// account file had landed when each account was made, and which write first
// held it. The store starts a write only from the loop once the last one is
// answered there, so the file read at the first event after a write lands
// is that write's own.
class WritesOfRegistrations : public QObject {
 public:
  WritesOfRegistrations(StandinServer &server, QString path, QStringList nicks)
      : nicks(std::move(nicks)),
        madeAt(this->nicks.size(), -1),
        onDiskAt(this->nicks.size(), -1),
        m_server(server),
        m_path(std::move(path)),
        m_writes(server.accounts().writes()) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  void look() {
    for (qsizetype i = 0; i < nicks.size(); ++i) {
      if (madeAt[i] < 0 && m_server.accounts().find(nicks[i])) madeAt[i] = m_server.accounts().writes();
    }
    if (m_server.accounts().writes() == m_writes) return;
    m_writes = m_server.accounts().writes();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.readAll();
    bool carriedNew = false;
    for (qsizetype i = 0; i < nicks.size(); ++i) {
      if (onDiskAt[i] < 0 && text.contains(QStringLiteral("\"%1\"").arg(nicks[i]).toLatin1())) {
        onDiskAt[i] = m_writes;
        carriedNew = true;
      }
    }
    if (!carriedNew) ++writesCarryingNothingNew;
  }
  void stop() { QCoreApplication::instance()->removeEventFilter(this); }

  const QStringList nicks;
  // The count of writes when each account was seen made, and that of the
  // write that first held it.
  std::vector<int> madeAt, onDiskAt;
  int writesCarryingNothingNew = 0;

 protected:
  bool eventFilter(QObject *, QEvent *) override {
    look();
    return false;
  }

 private:
  StandinServer &m_server;
  const QString m_path;
  int m_writes;
};

// The password is checked away from the server's loop; what the member sent
// after the login still comes in order once the answer is there.
TEST_F(Crowd, FramesSentBehindALoginWaitForItsAnswer) {
  struct Case {
    const char *login;
    bool signsOn;
  };
  const Case cases[] = {{"Alice:alice-pass", true}, {"Alice:wrong-pass", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.login);
    RawClient member(server->port());
    member.sendBytes(frame(in::SessionHello, "6.1.0") + frame(in::SessionLogin, c.login) +
                     frame(in::SessionAdAck, "OK") + frame(in::RoomJoin, "Lobby"));
    if (c.signsOn) {
      EXPECT_TRUE(member.next(out::SessionSignedOn));
      EXPECT_EQ(member.next(out::RoomJoined), "Lobby");
    } else {
      EXPECT_TRUE(member.next(out::NoticeAttention));
      EXPECT_TRUE(member.waitClosed());
      EXPECT_TRUE(member.unread(out::SessionSignedOn).isEmpty());
      EXPECT_TRUE(member.unread(out::RoomJoined).isEmpty());
    }
  }
}

TEST_F(Crowd, RegistrationsArrivingTogetherShareFileWrites) {
  constexpr int kMembers = 20;
  // Registrations whose checks end within one save delay share its write: a
  // long delay, so that on a quiet machine they all do.
  const ScaledClock longerSaveDelay(20);
  QStringList nicks;
  for (int i = 0; i < kMembers; ++i) nicks.append(QStringLiteral("Crowd%1").arg(i));
  nicks.removeOne("Crowd1");  // its member asks for Crowd0
  WritesOfRegistrations writes(*server, dir.filePath("accounts.json"), nicks);
  std::vector<std::unique_ptr<RawClient>> members;
  for (int i = 0; i < kMembers; ++i) members.push_back(std::make_unique<RawClient>(server->port()));
  // Two of them want the same nick at once: one gets it.
  for (int i = 0; i < kMembers; ++i) {
    members[i]->send(in::SessionSignUpHello, "6.1.0");
    members[i]->send(in::RegisterSubmit, registration(QStringLiteral("Crowd%1").arg(i == 1 ? 0 : i)));
  }
  int succeeded = 0, refused = 0;
  for (int i = 0; i < kMembers; ++i) {
    if (i == 0 || i == 1) {
      ASSERT_TRUE(waitUntil([&] {
        return !members[i]->unread(out::RegisterSucceeded).isEmpty() ||
               !members[i]->unread(out::RegisterFailed).isEmpty();
      }));
      (members[i]->unread(out::RegisterSucceeded).isEmpty() ? refused : succeeded) += 1;
      continue;
    }
    const auto answer = members[i]->next(out::RegisterSucceeded);
    ASSERT_TRUE(answer) << i;
    ++succeeded;
    // The answer comes once the account is on disk.
    QFile file(dir.filePath("accounts.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QStringLiteral("\"Crowd%1\"").arg(i).toLatin1())) << i;
  }
  EXPECT_EQ(succeeded, kMembers - 1);
  EXPECT_EQ(refused, 1);
  // How far apart the checks end depends on the machine's load, and with it
  // how many writes there are; what each write owes the registrations
  // waiting does not. A write carries every account made before it started:
  // an account misses at most the write under way when it was made. And
  // none is only a copy of what is on disk already.
  writes.look();
  for (qsizetype i = 0; i < nicks.size(); ++i) {
    ASSERT_GE(writes.madeAt[i], 0) << nicks[i].toStdString();
    ASSERT_GE(writes.onDiskAt[i], 0) << nicks[i].toStdString();
    EXPECT_LE(writes.onDiskAt[i] - writes.madeAt[i], 2)
        << nicks[i].toStdString() << " waited through writes that left it out";
  }
  EXPECT_EQ(writes.writesCarryingNothingNew, 0) << "a write for what was on disk already";
  writes.stop();

  // Nothing waiting is lost when the server stops.
  RawClient late(server->port());
  late.send(in::SessionSignUpHello, "6.1.0");
  late.send(in::RegisterSubmit, registration("Latecomer"));
  ASSERT_TRUE(waitUntil([&] { return server->accounts().find("Latecomer") != nullptr; }));
  server->stop();
  QFile file(dir.filePath("accounts.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("\"Latecomer\""));
}

TEST_F(Crowd, MemberLeavingWhileItsPasswordIsCheckedHarmsNoOne) {
  for (int i = 0; i < 10; ++i) {
    auto gone = std::make_unique<RawClient>(server->port());
    gone->sendBytes(frame(in::SessionHello, "6.1.0") + frame(in::SessionLogin, "Bob:bob-pass") +
                    frame(in::SessionAdAck, "OK"));
  }
  RawClient alice(server->port());
  ASSERT_TRUE(alice.signOn("Alice", "alice-pass"));
  RawClient bob(server->port());
  ASSERT_TRUE(bob.signOn("Bob", "bob-pass"));
  bob.send(in::PmSend, "Alice:still here");
  EXPECT_EQ(alice.next(out::PmText), "Bob:still here");
}

// A crowd that logs in and is gone before the server gets to it costs no
// password checks: those of closed connections are dropped unworked, so a
// member logging in after them is answered before they would all be done.
TEST_F(Crowd, PasswordsOfConnectionsThatHaveClosedAreNotChecked) {
  constexpr int kCycles = 1000;
  // All of them let in, however many at once.
  server.reset();
  StandinConfig config{0, 60000, dir.path()};
  config.maxPerAddress = 2 * kCycles;
  server = std::make_unique<StandinServer>(config);
  ASSERT_TRUE(server->start());
  const QByteArray login = frame(in::SessionHello, "6.1.0") + frame(in::SessionLogin, "Bob:bob-pass");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server->port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Connect, log in, close: all waiting for the server before it turns once.
  for (int i = 0; i < kCycles; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0) << i;
    ASSERT_EQ(::send(fd, login.constData(), std::size_t(login.size()), MSG_NOSIGNAL), login.size());
    ::close(fd);
  }
  WorkerAnswers answers;
  RawClient alice(server->port());
  ASSERT_TRUE(alice.signOn("Alice", "alice-pass"));
  EXPECT_LT(answers.count, kCycles / 2) << "checked the passwords of those who had left first";
  EXPECT_TRUE(server->hub().sessionsOf("Bob").isEmpty());
}

// The server notices a connection's close while the answer of its password
// check is already on its way: the answer finds the connection closed but
// not yet gone, and must leave no trace of it.
TEST_F(Crowd, AnAnswerForAConnectionThatHasClosedIsIgnored) {
  struct Case {
    const char *what;
    QByteArray frames;
  };
  const Case cases[] = {
      {"login", frame(in::SessionHello, "6.1.0") + frame(in::SessionLogin, "Carol:carol-pass")},
      {"registration",
       frame(in::SessionSignUpHello, "6.1.0") + frame(in::RegisterSubmit, registration("Latecomer"))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto leaving = std::make_unique<RawClient>(server->port());
    ASSERT_TRUE(waitUntil([&] { return server->hub().clients().size() == 1; }));
    auto *socket = server->hub().clients().value(0)->findChild<QTcpSocket *>();
    ASSERT_TRUE(socket);
    BeforeTheFirstAnswer closeFirst([&] {
      leaving.reset();
      // At once, before the answer is handed on.
      socket->waitForDisconnected(5000);
    });
    leaving->sendBytes(c.frames);
    ASSERT_TRUE(waitUntil([&] { return closeFirst.done() && server->hub().clients().isEmpty(); }));
    // The connection's object is gone by now: an index that kept it would
    // point at freed memory.
    ASSERT_TRUE(server->hub().sessionsOf("Carol").isEmpty());
    EXPECT_EQ(server->accounts().find("Latecomer"), nullptr) << "nobody is there to use it";
  }
  RawClient carol(server->port());
  ASSERT_TRUE(carol.signOn("Carol", "carol-pass"));
  EXPECT_TRUE(carol.sync());
  EXPECT_TRUE(carol.unread(out::NoticeAttention).isEmpty());
}

// The sign-on deadline at a twentieth of its length.
class SignOnDeadline : public Crowd {
 protected:
  // Logs in with the banner's answer sent behind the login: the member
  // signs on and is told nothing else.
  void signsOnWithTheBannerAnswer(const QString &login) {
    RawClient member(server->port());
    member.sendBytes(frame(in::SessionHello, "6.1.0") + frame(in::SessionLogin, login) +
                     frame(in::SessionAdAck, "OK"));
    ASSERT_TRUE(waitUntil([&] {
      return !member.unread(out::SessionSignedOn).isEmpty() || !member.unread(out::NoticeAttention).isEmpty();
    }));
    EXPECT_FALSE(member.unread(out::SessionSignedOn).isEmpty());
    EXPECT_EQ(member.unread(out::NoticeAttention), QList<QString>{});
  }

  const ScaledClock fast{1.0 / 20};
};

// A login whose answer comes at the very turn the sign-on deadline falls
// was in time: the member, who sent the banner's answer with it, signs on.
TEST_F(SignOnDeadline, ALoginAnsweredAsTheDeadlineFallsStillSignsOn) {
  // A check of a few milliseconds: other events come while it runs.
  constexpr int kQuick = 20000;
  const QByteArray salt = "quick-salt-bytes";
  server->accounts().create("Quick", {salt, AccountStore::deriveKey("quick-pass", salt, kQuick), kQuick});
  // The loop is held past the deadline from the first event it hands out
  // while the login is being checked, so the check's answer and the
  // deadline are due at the same turn. The check's answer is such an event:
  // the hold comes at the latest there.
  bool held = false;
  BeforeEveryEvent holdTheLoop([&](QObject *, QEvent *) {
    const QList<StandinClient *> clients = server->hub().clients();
    if (clients.isEmpty() || !clients.first()->paused()) return false;
    QThread::msleep(Clock::interval(StandinServer::kSignOnDeadlineMs) + 1000);
    held = true;
    return true;
  });
  signsOnWithTheBannerAnswer("Quick:quick-pass");
  EXPECT_TRUE(held);
}

// The answer to the banner, sent with the login, waits for a later turn
// once the login is accepted; timers may run before that turn comes, long
// after the deadline on a busy server. The member answered in time.
TEST_F(SignOnDeadline, ABannerAnswerSentWithTheLoginWaitsForTheServersPace) {
  // Just before the accepted connection takes its waiting frames, past the
  // deadline and the while to answer the banner, the timers run.
  bool held = false;
  BeforeEveryEvent timersFirst([&](QObject *watched, QEvent *event) {
    auto *client = qobject_cast<StandinClient *>(watched);
    if (!client || event->type() != QEvent::MetaCall || client->stage != StandinClient::Stage::LoggedIn)
      return false;
    QThread::msleep(Clock::interval(StandinServer::kSignOnDeadlineMs + StandinServer::kBannerAnswerMs) +
                    1000);
    QCoreApplication::processEvents();
    held = true;
    return true;
  });
  signsOnWithTheBannerAnswer("Carol:carol-pass");
  EXPECT_TRUE(held);
}

// A server started on a store the size of a busy one's, every member with
// letters in the inbox: writing it takes many turns of the loop.
class LargeStore : public Crowd {
 protected:
  void SetUp() override {
    {
      AccountStore store(dir.filePath("accounts.json"));
      ASSERT_TRUE(store.load());
      const PasswordHash password = AccountStore::hashPassword("good-pass");
      const QString body = QStringLiteral("A letter long enough to make the file a big one. ").repeated(5);
      for (int i = 0; i < 3000; ++i) {
        Account &a = store.create(QStringLiteral("Member%1").arg(i), password);
        for (int m = 0; m < 5; ++m)
          a.mail.append({"Alice", "1/2/2024 - 3:04:05 PM", QStringLiteral("Letter %1").arg(m), body});
      }
      ASSERT_TRUE(store.save());
    }
    Crowd::SetUp();
  }
};

TEST_F(LargeStore, TheLoopKeepsTurningWhileTheFileIsWrittenAndAnswersWaitForIt) {
  // Each turn of the loop leaves its number in an account, so the file tells
  // the last turn before its copy was taken.
  Account *witness = server->accounts().find("Carol");
  ASSERT_TRUE(witness);
  int turns = 0;
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] { witness->profile = QString::number(++turns); });
  turn.start();

  RawClient member(server->port());
  member.send(in::SessionSignUpHello, "6.1.0");
  member.send(in::RegisterSubmit, registration("Newcomer"));
  int turnsAtCommit = -1;
  QByteArray committed;
  server->hub().saveAccounts([&] {
    turnsAtCommit = turns;
    QFile file(dir.filePath("accounts.json"));
    if (file.open(QIODevice::ReadOnly)) committed = file.readAll();
  });
  ASSERT_TRUE(waitUntil([&] { return turnsAtCommit >= 0; }, 30000));
  int copiedAfter = -1;
  for (const QJsonValue &a : QJsonDocument::fromJson(committed).object().value("accounts").toArray()) {
    if (a["nick"].toString() == "Carol") copiedAfter = a["profile"].toString().toInt();
  }
  ASSERT_GE(copiedAfter, 0);
  EXPECT_GT(turnsAtCommit, copiedAfter) << "the loop turned while the copy was being written";

  // The answer comes once the account is on disk.
  ASSERT_TRUE(member.next(out::RegisterSucceeded, 30000));
  QFile file(dir.filePath("accounts.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("\"Newcomer\""));
}

}  // namespace

// A crowd that logs in at once, more than the workers check before the
// sign-on deadline: each member's login came in time, so none is turned
// away while its password waits for a worker or is being checked.
TEST_F(Crowd, ACrowdLoggingInAtOnceIsNotTurnedAwayWhileItsPasswordsAreChecked) {
  // A password of a hundred times the usual work: 200 checks take the
  // workers longer than the 6 s the deadline now lasts, which is ample for
  // the server to read every login even on a machine running tests on
  // every core.
  constexpr int kMembers = 200;
  const ScaledClock fast(1.0 / 10);
  server.reset();
  StandinConfig config{0, 60000, dir.path()};
  config.maxPerAddress = 2 * kMembers;
  server = std::make_unique<StandinServer>(config);
  ASSERT_TRUE(server->start());
  const QByteArray salt = "crowd-salt-bytes";
  // The sanitizers make a check about thirteen times slower: the same time
  // of checks, not the same count of rounds, keeps the test what it is
  // (the workers run below normal priority, so on a loaded machine thirteen
  // times the work outlasted the test's time limit).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kIterations = 80000;
#else
  constexpr int kIterations = 1000000;
#endif
  const PasswordHash password{salt, AccountStore::deriveKey(QStringLiteral("crowd-pass"), salt, kIterations),
                              kIterations};
  std::vector<std::unique_ptr<RawClient>> crowd;
  for (int i = 0; i < kMembers; ++i) {
    const QString nick = QStringLiteral("crowd%1").arg(i);
    server->accounts().create(nick, password);
    crowd.push_back(std::make_unique<RawClient>(server->port()));
    crowd.back()->sendBytes(frame(in::SessionHello, "6.1.0") + frame(in::SessionLogin, nick + ":crowd-pass") +
                            frame(in::SessionAdAck, "OK"));
  }
  const auto count = [&](const std::function<bool(const RawClient &)> &which) {
    return std::count_if(crowd.begin(), crowd.end(), [&](const auto &c) { return which(*c); });
  };
  const auto signedOn = [](const RawClient &c) { return !c.unread(out::SessionSignedOn).isEmpty(); };
  const auto turnedAway = [](const RawClient &c) { return !c.unread(out::NoticeAttention).isEmpty(); };
  // The checks take as long as the machine's load makes them: the wait goes
  // on while answers keep coming.
  const auto answered = [&] { return count(signedOn) + count(turnedAway); };
  for (qsizetype seen = -1; answered() < kMembers && answered() != seen;) {
    seen = answered();
    waitUntil([&] { return answered() != seen; }, 30000);
  }
  EXPECT_EQ(answered(), kMembers);
  EXPECT_EQ(count(signedOn), kMembers);
  EXPECT_EQ(count(turnedAway), 0);
  for (const auto &c : crowd) {
    if (turnedAway(*c)) {
      ADD_FAILURE() << c->unread(out::NoticeAttention).value(0).toStdString();
      break;
    }
  }
}
