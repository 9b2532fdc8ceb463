// The program, as it starts and logs in, against a server that sends long
// texts of every kind the windows keep: each run of messages grows the
// client by less than 100 MB, and a ping sent after each batch of them is
// answered within seconds.

#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <iostream>
#include <optional>

namespace {

constexpr qint64 kMB = 1000 * 1000;
constexpr qint64 kMostGrowth = 100 * kMB;
// A few seconds: a busy machine stretches the few hundred milliseconds the
// largest batch takes on a quiet one.
constexpr qint64 kSlowestAnswerMs = 5000;

// What the process holds from the allocator now: unlike the resident size,
// it does not stay up after a large frame is let go.
qint64 heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<qint64>(m.uordblks + m.hblkhd);
}

qint64 residentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}

// A case sends its frames in batches, each made as it goes out (the test's
// own copies count too) and followed by a ping; none once the case is done.
using Batches = std::function<std::optional<QByteArray>(int index)>;

struct Case {
  const char *name;
  Batches batches;
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

QByteArray frame(int type, int subtype, const QByteArray &payload) {
  return ScriptedServer::frame(type, subtype, payload);
}

QByteArray filler(qsizetype size, const QByteArray &unit = "word ") {
  QByteArray out = unit.repeated(size / unit.size() + 1);
  out.truncate(size);
  return out;
}

QByteArray numbered(const char *stem, int i) {
  return stem + QByteArray::number(i);
}

QByteArray joined(int count, const std::function<QByteArray(int)> &make) {
  QByteArray out;
  for (int i = 0; i < count; ++i) out += make(i);
  return out;
}

// `count` batches made by `make`.
Batches times(int count, std::function<QByteArray(int)> make) {
  return [count, make](int i) -> std::optional<QByteArray> {
    if (i >= count) return std::nullopt;
    return make(i);
  };
}

// A table the server seats Alice at (7/1), with `name` as its name.
QByteArray tableOpened(const QByteArray &name) {
  const QByteArray seat = QByteArray("Alice") + '\x02' + "1" + '\x02' + "1000" + '\x02' + "False";
  return frame(7, 1, name + '\x01' + "a table" + '\x01' + seat + '\x01' + '\x01' + "0" + '\x01' + "0");
}

const QByteArray kLongName = filler(200'000, "n");

// Long lines of chat, as many of them as a view keeps before its first cut:
// each view as full as it gets.
const QByteArray kChatLine = filler(8'100);
constexpr int kRoomLines = 21;
constexpr int kTableLines = 41;

// Every window the server can open, each filled: ten profiles, thirty rooms
// with their share of the users the room lists take, a hundred
// conversations, eight tables with their chat, the room and table lists,
// the pages of the server and the console. One batch per window.
std::optional<QByteArray> everyWindowFull(int i) {
  if (i < 10) return frame(2, 11, numbered("Nick", i) + ':' + filler(4'000'000, "<b>profile</b> "));
  i -= 10;
  if (i < 30) {
    const QByteArray room = numbered("Room", i);
    QByteArray batch = frame(2, 4, room);
    batch += frame(2, 5, room + ':' + joined(666, [&](int u) {
                           return numbered("User", i * 1000 + u) + filler(40, "u") + ';';
                         }));
    for (int l = 0; l < kRoomLines; ++l) batch += frame(2, 7, room + ':' + numbered("User", l) + ':' + kChatLine);
    return batch;
  }
  i -= 30;
  if (i < 100)
    return joined(kRoomLines, [&](int) { return frame(2, 8, numbered("Pal", i) + ':' + kChatLine); });
  i -= 100;
  if (i < 8) {
    const QByteArray table = numbered("Table", i);
    return tableOpened(table) + joined(kTableLines, [&](int l) {
             return frame(7, 5, table + '\x01' + numbered("Player", l) + '\x01' + kChatLine);
           });
  }
  i -= 8;
  switch (i) {
    case 0:
      return frame(2, 2, joined(30000, [](int r) {
                     return "5" + QByteArray(1, '\x01') + numbered("Room", r) + '\x01' + "False" + '\x01' +
                            filler(500) + '\x01' + "False" + '\x02';
                   }));
    case 1:
      return frame(7, 4, joined(30000, [](int r) {
                     return "5" + QByteArray(1, '\x01') + numbered("Table", r) + '\x01' + filler(500) + '\x01' +
                            "False" + '\x02';
                   }));
    case 2:
      return frame(1, 2, filler(16'000'000, "<b>motd</b> ")) + frame(1, 7, filler(16'000'000, "<b>notice</b> ")) +
             frame(1, 5, filler(16'000'000, "<b>ad</b> "));
    case 3:
      return frame(2, 1, filler(16'000'000));
    default:
      return std::nullopt;
  }
}

const Case kCases[] = {
    // Ten members' profiles of about 4 MB, each in a window of its own.
    {"TenProfiles", times(10,
                          [](int i) {
                            return frame(2, 11,
                                         numbered("Nick", i) + ':' + filler(4'000'000, "<b>profile</b> "));
                          })},
    // The member's own profile, for the editor.
    {"OwnProfile", times(2, [](int) { return frame(2, 10, filler(16'000'000, "mine\r")); })},
    // Conversations, rooms and tables each opened under a long name.
    {"LongNames", times(88,
                        [](int i) {
                          if (i < 50) return frame(2, 8, numbered("Nick", i) + kLongName + ":hello");
                          if (i < 80) return frame(2, 4, numbered("Room", i) + kLongName);
                          return tableOpened(numbered("Table", i) + kLongName);
                        })},
    // The online count and the score, each a status bar panel.
    {"Panels", times(2, [](int i) { return frame(1, i == 0 ? 3 : 13, filler(16'000'000)); })},
    {"ConsoleReplies", times(2, [](int) { return frame(2, 1, filler(16'000'000)); })},
    // Winners of a hand at eight tables, as fast as the server can send them.
    {"Winners", times(8,
                      [](int i) {
                        const QByteArray table = numbered("Table", i);
                        return tableOpened(table) + joined(20000, [&](int) {
                                 return frame(7, 14, table + '\x01' + "Alice wins");
                               });
                      })},
    // Texts that replace the one before, each kept: the message of the day,
    // a notice, the ads, the away text, the stored password, the account's
    // details and a newer version's notice.
    {"KeptTexts", times(7,
                        [](int i) {
                          switch (i) {
                            case 0:
                              return frame(1, 2, filler(16'000'000, "<b>motd</b> "));
                            case 1:
                              return frame(1, 7, filler(16'000'000, "<b>notice</b> "));
                            case 2:
                              return frame(1, 5, filler(16'000'000, "<b>ad</b> "));
                            case 3:
                              return frame(2, 15, "True;" + filler(16'000'000));
                            case 4:
                              return frame(1, 9, filler(16'000'000));
                            case 5:
                              return frame(1, 17,
                                           filler(5'000'000) + '\x01' + filler(5'000'000) + '\x01' +
                                               filler(5'000'000));
                            default:
                              return frame(1, 8, filler(7'000'000) + ";99.0;" + filler(7'000'000));
                          }
                        })},
    // Boxes waiting their turn, "Success!" and "Attention!".
    {"Boxes",
     times(44, [](int i) { return frame(4, i % 2 ? 3 : 1, QByteArray::number(i) + filler(3'000'000)); })},
    // The room list and the table list, each a frame of long topics, and
    // the answers to where members are, each naming thousands of rooms.
    {"Lists", times(27,
                    [](int i) {
                      if (i == 0)
                        return frame(2, 2, joined(30000, [](int r) {
                                       return "5" + QByteArray(1, '\x01') + numbered("Room", r) + '\x01' +
                                              "False" + '\x01' + filler(500) + '\x01' + "False" + '\x02';
                                     }));
                      if (i == 1)
                        return frame(7, 4, joined(30000, [](int r) {
                                       return "5" + QByteArray(1, '\x01') + numbered("Table", r) + '\x01' +
                                              filler(500) + '\x01' + "False" + '\x02';
                                     }));
                      return frame(2, 9, "+:" + numbered("Nick", i) + ':' + joined(60000, [](int r) {
                                           return numbered("Room", r) + filler(200, "r") + ';';
                                         }));
                    })},
    {"EveryWindowFull", everyWindowFull},
    // Lines full of links, each to an address of its own: every link is a
    // style of its view, which a view keeps until it is built anew.
    {"EveryLinkItsOwn", times(300, [](int i) {
       QByteArray b = i == 0 ? frame(2, 4, "Room0") : QByteArray();
       for (int l = 0; l < 20; ++l) {
         QByteArray text;
         for (int k = 0; k < 300; ++k) text += "www.x" + QByteArray::number(i * 100000 + l * 1000 + k) + ".com ";
         b += frame(2, 7, "Room0:" + numbered("U", i * 100 + l) + ':' + text);
       }
       return b;
     })},
};

class ServerGrowth : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ServerGrowth, GrowsTheClientByLessThan100MBAndEveryPingIsAnswered) {
  ScriptedServer server;
  StartedProgram p(server.port());
  p.greet(server, "<body bgcolor='#DDEAFF'>ad</body>");
  server.send(1, 6, "True;False;0;1;5;-1;False");
  ASSERT_TRUE(waitUntil([&] { return p.session().LoggedIn; }));

  int pongs = 0;
  // Sends a ping; whether it was answered.
  const auto ping = [&] {
    server.send(1, 10, "");
    const bool answered = waitUntil([&] { return server.countOf(1, 10) > pongs; }, 60000);
    pongs = server.countOf(1, 10);
    return answered;
  };
  // The windows the login opens are drawn, and the allocator gives back
  // what it can.
  ASSERT_TRUE(ping());
  waitUntil([] { return false; }, 300);
  malloc_trim(0);
  const qint64 heapBefore = heapInUse();
  const qint64 residentBefore = residentBytes();

  qint64 mostGrowth = 0;
  qint64 slowest = 0;
  for (int i = 0;; ++i) {
    std::optional<QByteArray> batch = GetParam().batches(i);
    if (!batch) break;
    QElapsedTimer answered;
    answered.start();
    server.sendRaw(*batch);
    batch.reset();
    ASSERT_TRUE(ping()) << "no answer to the ping after batch " << i;
    slowest = std::max(slowest, answered.elapsed());
    mostGrowth = std::max(mostGrowth, heapInUse() - heapBefore);
  }
  malloc_trim(0);
  std::cout << GetParam().name << ": most growth " << mostGrowth / kMB << " MB (resident now +"
            << (residentBytes() - residentBefore) / kMB << " MB), slowest answer " << slowest << " ms"
            << std::endl;
  EXPECT_LT(mostGrowth, kMostGrowth);
  EXPECT_LT(slowest, kSlowestAnswerMs);
  EXPECT_TRUE(p.session().LoggedIn);
}

INSTANTIATE_TEST_SUITE_P(LongTexts, ServerGrowth, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });
