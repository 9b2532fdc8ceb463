// The server dies under two members and comes back, again and again: each
// time both clients log in again and rejoin their rooms by themselves, and
// the clients' memory and widgets stay flat across the restarts.

#include "app/windowregistry.h"
#include "foundation/clock.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/memberclient.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <malloc.h>
#include <unistd.h>

namespace {

// One member's client as the program builds it, its password in the
// keyring, with no on-join commands: its rooms are the ones the test opens.
struct Member : MemberClient {
  explicit Member(const QString &nick) : MemberClient(nick, nick.toLower() + QStringLiteral("-pass")) {
    settings.PerformList.clear();
    start();
  }
  QStringList users(const QString &name) const {
    ChatRoom *rooms = windows->loadedRoom();
    const std::optional<int> index = rooms ? rooms->FindRoomTab(name) : std::nullopt;
    QStringList out;
    if (QTreeView *list = index ? rooms->userList(*index) : nullptr)
      for (int i = 0; i < list->model()->rowCount(); ++i) out << list->model()->index(i, 1).data().toString();
    out.sort();
    return out;
  }
};

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

int countObjects(const QObject *object) {
  int n = 1;
  for (const QObject *child : object->children()) n += countObjects(child);
  return n;
}

struct Reading {
  qint64 residentKb = 0;
  qint64 heapKb = 0;  // in use, not merely held by the allocator
  qsizetype widgets = 0;
  int objects = 0;
};

// The process's memory and live objects, once the rooms' lines are let go:
// they are history the view keeps up to its own limit, and a few lines come
// with every restart.
Reading read(std::initializer_list<Member *> members) {
  for (Member *m : members) {
    ChatRoom *rooms = m->windows->loadedRoom();
    for (const QString &name : rooms->RoomCaptions())
      rooms->view(*rooms->FindRoomTab(name))->showPage(QString());
  }
  // Whatever the last restart left in flight lands first.
  waitUntil([] { return false; }, 300);
  Reading r;
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (statm.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() > 1) r.residentKb = fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
  }
  r.heapKb = static_cast<qint64>(mallinfo2().uordblks / 1024);
  r.widgets = QApplication::allWidgets().size();
  r.objects = countObjects(qApp);
  for (QWidget *w : QApplication::topLevelWidgets()) r.objects += countObjects(w);
  return r;
}

class StandinRestarts : public ::testing::Test {
 protected:
  void SetUp() override { Clock::setScale(0.02); }
  void TearDown() override { Clock::setScale(1); }

  std::unique_ptr<StandinProcess> startServer() {
    return std::make_unique<StandinProcess>(QStringLiteral(STANDIN_PROGRAM),
                                            QStringList{QStringLiteral("--port"), QString::number(port)});
  }

  TempHome home;
  quint16 port = freePort();
};

TEST_F(StandinRestarts, TwoMembersComeBackToTheirRoomsAfterEveryCrashWithFlatMemory) {
  constexpr int kRestarts = 20;
  const QString room = QStringLiteral("Lobby");
  const QStringList both{QStringLiteral("Alice"), QStringLiteral("Bob")};
  std::unique_ptr<StandinProcess> server = startServer();
  ASSERT_EQ(server->port(), port) << server->output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(port), "--account", "Alice", "--account", "Bob"}), 0);
  Member alice(QStringLiteral("Alice"));
  Member bob(QStringLiteral("Bob"));
  ASSERT_TRUE(alice.logIn()) << server->output().toStdString();
  ASSERT_TRUE(bob.logIn()) << server->output().toStdString();
  alice.windows->JoinRoom(room, RoomDirectory::JoinAsk::Window);
  bob.windows->JoinRoom(room, RoomDirectory::JoinAsk::Window);
  ASSERT_TRUE(waitUntil([&] { return alice.users(room) == both && bob.users(room) == both; }));

  Reading at5;
  for (int restart = 1; restart <= kRestarts; ++restart) {
    server->kill();
    ASSERT_TRUE(waitUntil([&] { return !alice.session.LoggedIn && !bob.session.LoggedIn; }, 10000))
        << restart;
    server = startServer();
    ASSERT_EQ(server->port(), port) << restart << server->output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return alice.session.LoggedIn && bob.session.LoggedIn; }, 20000))
        << restart << server->output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return alice.users(room) == both && bob.users(room) == both; }, 20000))
        << restart << alice.users(room).join(u',').toStdString() << " / "
        << bob.users(room).join(u',').toStdString();
    if (restart == 5) at5 = read({&alice, &bob});
  }
  const Reading at20 = read({&alice, &bob});
  std::cout << "after restart 5: " << at5.residentKb << " kB resident, " << at5.heapKb << " kB heap; after "
            << kRestarts << ": " << at20.residentKb << " kB resident, " << at20.heapKb << " kB heap"
            << std::endl;
  EXPECT_EQ(at20.widgets, at5.widgets) << "no window or box left behind";
  EXPECT_EQ(at20.objects, at5.objects);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitiser holds freed memory back on purpose: only a plain build measures.
  EXPECT_LT(at20.heapKb - at5.heapKb, 320) << "kB of heap grown over " << kRestarts - 5 << " restarts";
  EXPECT_LT(at20.residentKb - at5.residentKb, 1024)
      << "kB resident grown over " << kRestarts - 5 << " restarts";
#endif
  EXPECT_EQ(alice.windows->loadedRoom()->RoomCaptions(), QStringList{room}) << "one tab, no copies";
  EXPECT_TRUE(server->stop()) << server->output().toStdString();
}

}  // namespace
