// Lists as long as one server message brings, to the program as it starts
// and logs in against a scripted server: the room list keeps every room a
// server of twenty thousand rooms sends at the longest names and topics a
// member can make, and a list longer than the client takes is one
// error-log entry, whatever window's bound it also passes.

#include "connection/wirefields.h"
#include "foundation/errorlog.h"
#include "mainwindow/windows/chatmain.h"
#include "rooms/roomlist.h"
#include "rooms/windows/chatjoin.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QAction>

#include <gtest/gtest.h>

#include <functional>

namespace {

const char F = '\x01', R = '\x02';

struct LoggedIn : StartedProgram {
  ScriptedServer &server;

  explicit LoggedIn(ScriptedServer &s) : StartedProgram(s.port()), server(s) {
    greet(server, "<body bgcolor='#DDEAFF'>ad</body>");
    server.send(1, 6, "True;False;0;1;5;-1;False");
    EXPECT_TRUE(waitUntil([&] { return session().LoggedIn; }));
  }
  int logged() { return startup.errorLog().count(); }
};

// A room's record at the longest a member makes it: a name of 25
// characters, a topic of 60.
QByteArray longestRoom(int i) {
  const QByteArray number = QByteArray::number(100000 + i);
  return "99999" + QByteArray(1, F) + QByteArray(25 - number.size(), 'R') + number + F + "False" + F +
         QByteArray(60, 't') + F + "True" + R;
}

QByteArray records(int count, const std::function<QByteArray(int)> &record) {
  QByteArray out;
  for (int i = 0; i < count; ++i) out += record(i);
  return out;
}

}  // namespace

TEST(LongLists, EveryRoomOfTheLongestNamesAndTopicsIsListedAndOneMoreIsOneEntry) {
  ScriptedServer server;
  LoggedIn p(server);
  p.windows().main()->item(QStringLiteral("findchat"))->trigger();
  ChatJoin *list = p.windows().loadedRoomList();
  ASSERT_NE(list, nullptr);
  const int logged = p.logged();

  constexpr int kRooms = 20000;
  server.send(2, 2, records(kRooms, longestRoom));
  ASSERT_TRUE(waitUntil([&] { return list->rowCount() == kRooms; }, 30000)) << list->rowCount();
  EXPECT_GE(list->findRow(QString::fromLatin1(longestRoom(kRooms - 1).split(F)[1])), 0)
      << "the last the server sent";
  EXPECT_EQ(p.logged(), logged);

  // One record past what a message brings: the rest is one entry.
  server.send(2, 2, records(wire::kMaxListRecords + 1, longestRoom));
  ASSERT_TRUE(waitUntil([&] { return list->rowCount() == wire::kMaxListRecords; }, 30000));
  EXPECT_EQ(p.logged(), logged + 1);

  // Records longer than a member makes them, one character past the
  // characters a list takes: the last is left out, with one entry.
  const qsizetype each = wire::kMostListRecord * 2;
  const auto longRoom = [&](int i) {
    const QByteArray name = "Room" + QByteArray::number(i);
    return "5" + QByteArray(1, F) + name + F + "False" + F + QByteArray(each - name.size() - 15, 'T') + F +
           "False" + R;
  };
  const int whole = static_cast<int>(wire::kMostListText / each);
  QByteArray past = records(whole, longRoom);
  past += "5" + QByteArray(1, F) + "Last" + F + "False" + F + "x" + F + "False" + R;
  server.send(2, 2, past);
  ASSERT_TRUE(waitUntil([&] { return list->rowCount() == whole; }, 30000)) << list->rowCount();
  EXPECT_EQ(p.logged(), logged + 2);
}

// A list of one record more than a message brings, that the window keeping
// it also bounds: one message, one error-log entry.
TEST(LongLists, AListPastWhatAMessageBringsIsOneEntryThoughTheWindowsBoundHoldsToo) {
  const struct {
    const char *name;
    int type, subtype;
    std::function<QByteArray(int)> record;
  } lists[] = {
      {"mails", 1, 11,
       [](int i) {
         return "N" + QByteArray::number(i) + F + "1/2/2004 - 1:02:03 PM" + F + "body" + F + "subject" + R;
       }},
      {"buddy groups", 2, 12, [](int i) { return "g" + QByteArray::number(i) + ".nick:"; }},
      {"buddies online", 2, 13,
       [](int i) { return "+;Buddies.n" + QByteArray::number(i) + ";False;False;False;1;:"; }},
      {"search results", 6, 1,
       [](int i) {
         return "R" + QByteArray::number(i) + F + "e" + F + "w" + F + "l" + F + "s" + F + "g" + F + "t" + F +
                "r" + R;
       }},
  };
  for (const auto &l : lists) {
    ScriptedServer server;
    LoggedIn p(server);
    const int logged = p.logged();
    server.send(l.type, l.subtype, records(wire::kMaxListRecords + 1, l.record));
    EXPECT_TRUE(waitUntil([&] { return p.logged() > logged; }, 30000)) << l.name;
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(p.logged(), logged + 1) << l.name << "\n" << p.startup.errorLog().text().toStdString();
  }
}
