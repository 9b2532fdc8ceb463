// The program, as it starts and logs in, against a server that sends long
// texts of every kind the windows keep: each run of messages, and every kind
// of them in turn, grows the client's resident memory, as ps shows it, by
// less than 100 MB once the messages have been handled, the pictures of the
// windows it opens included, and a ping sent after each batch of them is
// answered within seconds.

#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 kMB = 1000 * 1000;
constexpr qint64 kMostGrowth = 100 * kMB;
// The thread's own time, a few seconds: the few hundred milliseconds the
// largest batch takes on a quiet machine leave room for a slower disk or
// processor.
constexpr qint64 kSlowestAnswerMs = 5000;

// Long enough for the program's heap to give back what a burst let go,
// which its background threads do a second or so after it was freed.
constexpr int kSettleMs = 2500;

qint64 residentBytes() {
  return statusBytes("VmRSS:");
}

qint64 peakBytes() {
  return statusBytes("VmHWM:");
}

void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The event loop turns, the program left to itself, for `ms` of wall time.
void settle(int ms) {
  const QDeadlineTimer until(ms);
  waitUntil([&] { return until.hasExpired(); }, 60000);
}

// A case sends its frames in batches, each made as it goes out (the test's
// own copies count too) and followed by a ping; none once the case is done.
using Batches = std::function<std::optional<QByteArray>(int index)>;

// Parts sent one after the other to one client, each measured once its
// messages have been handled: what one leaves behind adds to the next.
struct Case {
  const char *name;
  std::vector<Batches> parts;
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
    for (int l = 0; l < kRoomLines; ++l)
      batch += frame(2, 7, room + ':' + numbered("User", l) + ':' + kChatLine);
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
                     return "5" + QByteArray(1, '\x01') + numbered("Table", r) + '\x01' + filler(500) +
                            '\x01' + "False" + '\x02';
                   }));
    case 2:
      return frame(1, 2, filler(16'000'000, "<b>motd</b> ")) +
             frame(1, 7, filler(16'000'000, "<b>notice</b> ")) +
             frame(1, 5, filler(16'000'000, "<b>ad</b> "));
    case 3:
      return frame(2, 1, filler(16'000'000));
    default:
      return std::nullopt;
  }
}

// Winners of a hand at eight tables, as fast as the server can send them,
// `count` at each: the shortest lines, or the longest a frame's field takes.
Batches winners(int count, const QByteArray &line) {
  return times(8, [count, line](int i) {
    const QByteArray table = numbered("Table", i);
    return tableOpened(table) + joined(count, [&](int) { return frame(7, 14, table + '\x01' + line); });
  });
}

// Room lines naming font faces, each a face of its own: in thirty rooms
// named from `stem`, three lines each of 95 faces per batch; `join` opens the
// rooms first.
Batches distinctFaces(const QByteArray &stem, bool join) {
  return times(6, [stem, join](int i) {
    QByteArray batch;
    for (int r = 0; r < 30; ++r) {
      const QByteArray room = numbered(stem.constData(), r);
      if (i == 0 && join) batch += frame(2, 4, room);
      for (int l = 0; l < 3; ++l) {
        QByteArray text;
        for (int k = 0; k < 95; ++k)
          text += "<font face='F" + QByteArray::number(((i * 30 + r) * 3 + l) * 95 + k, 36) + "'>x</font>";
        batch += frame(2, 7, room + ':' + numbered("User", l) + ':' + text);
      }
    }
    return batch;
  });
}

// The room list and the table list, each a frame of long topics, and the
// answers to where members are, each naming thousands of rooms, `answers`
// of them.
Batches lists(int answers) {
  return times(2 + answers, [](int i) {
    if (i == 0)
      return frame(2, 2, joined(30000, [](int r) {
                     return "5" + QByteArray(1, '\x01') + numbered("Room", r) + '\x01' + "False" + '\x01' +
                            filler(500) + '\x01' + "False" + '\x02';
                   }));
    if (i == 1)
      return frame(7, 4, joined(30000, [](int r) {
                     return "5" + QByteArray(1, '\x01') + numbered("Table", r) + '\x01' + filler(500) +
                            '\x01' + "False" + '\x02';
                   }));
    return frame(2, 9, "+:" + numbered("Nick", i) + ':' + joined(60000, [](int r) {
                         return numbered("Room", r) + filler(200, "r") + ';';
                       }));
  });
}

// The lists at their largest: rooms with the longest names and topics a
// member makes, tables likewise, as many as one message brings in; the
// mails and the search results their windows keep.
std::optional<QByteArray> longestLists(int i) {
  constexpr int kRecords = 32768;
  switch (i) {
    case 0:
      return frame(2, 2, joined(kRecords, [](int r) {
                     return "99999" + QByteArray(1, '\x01') + filler(20, "R") +
                            QByteArray::number(10000 + r) + '\x01' + "False" + '\x01' + filler(60, "t") +
                            '\x01' + "False" + '\x02';
                   }));
    case 1:
      return frame(7, 4, joined(kRecords, [](int r) {
                     return "8" + QByteArray(1, '\x01') + filler(20, "T") + QByteArray::number(10000 + r) +
                            '\x01' + filler(60, "d") + '\x01' + "False" + '\x02';
                   }));
    case 2:
      // Mails to the inbox's bound, each of 400 characters.
      return frame(1, 11, joined(5000, [](int r) {
                     return numbered("Sender", r) + '\x01' + "1/2/2004 - 1:02:03 PM" + '\x01' + filler(320) +
                            '\x01' + filler(40, "s") + '\x02';
                   }));
    case 3:
      // Search results to the list's bound, each of 400 characters.
      return frame(6, 1, joined(5000, [](int r) {
                     QByteArray record = numbered("Member", r);
                     for (int f = 0; f < 7; ++f) record += '\x01' + filler(55, "f");
                     return record + '\x02';
                   }));
    default:
      return std::nullopt;
  }
}

// Lines full of links, each to an address of its own: every link is a
// style of its view, which a view keeps until it is built anew.
Batches everyLinkItsOwn(int count) {
  return times(count, [](int i) {
    QByteArray b = i == 0 ? frame(2, 4, "Room0") : QByteArray();
    for (int l = 0; l < 20; ++l) {
      QByteArray text;
      for (int k = 0; k < 300; ++k) text += "www.x" + QByteArray::number(i * 100000 + l * 1000 + k) + ".com ";
      b += frame(2, 7, "Room0:" + numbered("U", i * 100 + l) + ':' + text);
    }
    return b;
  });
}

// Ten members' profiles of about 4 MB, each in a window of its own.
const Batches kTenProfiles = times(
    10, [](int i) { return frame(2, 11, numbered("Nick", i) + ':' + filler(4'000'000, "<b>profile</b> ")); });
// The member's own profile, for the editor.
const Batches kOwnProfile = times(2, [](int) { return frame(2, 10, filler(16'000'000, "mine\r")); });
// Conversations, rooms and tables each opened under a long name.
const Batches kLongNames = times(88, [](int i) {
  if (i < 50) return frame(2, 8, numbered("Nick", i) + kLongName + ":hello");
  if (i < 80) return frame(2, 4, numbered("Room", i) + kLongName);
  return tableOpened(numbered("Table", i) + kLongName);
});
// The online count and the score, each a status bar panel.
const Batches kPanels = times(2, [](int i) { return frame(1, i == 0 ? 3 : 13, filler(16'000'000)); });
const Batches kConsoleReplies = times(2, [](int) { return frame(2, 1, filler(16'000'000)); });
// Texts that replace the one before, each kept: the message of the day, a
// notice, the ads, the away text, the stored password, the account's
// details and a newer version's notice.
const Batches kKeptTexts = times(7, [](int i) {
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
      return frame(1, 17, filler(5'000'000) + '\x01' + filler(5'000'000) + '\x01' + filler(5'000'000));
    default:
      return frame(1, 8, filler(7'000'000) + ";99.0;" + filler(7'000'000));
  }
});
// Boxes waiting their turn, "Success!" and "Attention!".
const Batches kBoxes =
    times(44, [](int i) { return frame(4, i % 2 ? 3 : 1, QByteArray::number(i) + filler(3'000'000)); });

const Case kCases[] = {
    {"TenProfiles", {kTenProfiles}},
    {"OwnProfile", {kOwnProfile}},
    {"LongNames", {kLongNames}},
    {"Panels", {kPanels}},
    {"ConsoleReplies", {kConsoleReplies}},
    {"Winners", {winners(20000, "Alice wins")}},
    // Lines as long as a frame's field brings in, each wrapped in the banner.
    {"LongWinners", {winners(200, filler(20'000))}},
    {"KeptTexts", {kKeptTexts}},
    {"Boxes", {kBoxes}},
    {"Lists", {lists(25)}},
    {"LongestLists", {longestLists}},
    {"EveryWindowFull", {everyWindowFull}},
    {"EveryLinkItsOwn", {everyLinkItsOwn(300)}},
    {"DistinctFaces", {distinctFaces("Face Room", true)}},
    // One client through every kind, each at its largest. Every window
    // first, so that the room lines and winners after it reach the rooms and
    // tables it opened.
    {"EveryKindInTurn",
     {everyWindowFull, distinctFaces("Room", false), winners(2000, "Alice wins"),
      winners(200, filler(20'000)), everyLinkItsOwn(100), kTenProfiles, kOwnProfile, kLongNames, kPanels,
      kConsoleReplies, kKeptTexts, kBoxes, lists(2), longestLists}},
};

// Builds each batch and writes it, then a ping, on a thread of its own,
// given a descriptor of the server's connection, so that the UI thread's
// turns hold the client's work alone. Qt reads the pongs on the UI thread.
class ServerThread {
 public:
  enum State { kIdle, kBuilding, kBuilt, kNone, kWriting, kSent, kFailed };

  explicit ServerThread(qintptr descriptor) : m_fd(::dup(int(descriptor))), m_thread([this] { run(); }) {}
  ~ServerThread() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }

  State state() const { return m_state.load(); }
  // Batch `i` of `batches` is built; state() turns kBuilt, or kNone past the last.
  void build(const Batches *batches, int i) {
    std::lock_guard lock(m_mutex);
    m_batches = batches;
    m_index = i;
    m_state = kBuilding;
    m_wake.notify_one();
  }
  // The batch built, then a ping, are written; state() turns kSent or kFailed.
  void write() {
    std::lock_guard lock(m_mutex);
    m_state = kWriting;
    m_wake.notify_one();
  }

 private:
  void run() {
    std::optional<QByteArray> batch;
    const QByteArray ping = ScriptedServer::frame(1, 10, "");
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_state == kBuilding || m_state == kWriting; });
      if (m_stop) return;
      if (m_state == kBuilding) {
        lock.unlock();
        batch = (*m_batches)(m_index);
        lock.lock();
        m_state = batch ? kBuilt : kNone;
      } else {
        lock.unlock();
        const bool ok = batch && writeAll(*batch);
        batch.reset();
        const bool pinged = ok && writeAll(ping);
        lock.lock();
        m_state = pinged ? kSent : kFailed;
      }
    }
  }

  // Blocks until every byte is written. The descriptor shares Qt's
  // non-blocking flag, so a full socket is waited out with poll().
  bool writeAll(const QByteArray &bytes) {
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::send(m_fd, at, size_t(left), MSG_NOSIGNAL);
      if (n > 0) {
        at += n;
        left -= n;
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, 60000) == 0) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  int m_fd;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::atomic<State> m_state{kIdle};
  const Batches *m_batches = nullptr;
  int m_index = 0;
  bool m_stop = false;
  std::thread m_thread;
};

// Minor page faults of the calling thread so far.
long threadMinorFaults() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return r.ru_minflt;
}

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
  // The windows the login opens are drawn, and the program has given back
  // what its start let go.
  ASSERT_TRUE(ping());
  settle(kSettleMs);
  const qint64 residentBefore = residentBytes();
  resetPeak();

  // The server's batches are built and written on a thread of the test's
  // own: the UI thread's turns, and its own time below, are the client's.
  ASSERT_TRUE(server.hasClient());
  ServerThread writer(server.clientDescriptor());
  const long uiFaultsBefore = threadMinorFaults();

  qint64 mostGrowth = 0;     // once each part's messages were handled
  qint64 mostJustAfter = 0;  // as each batch's ping is answered
  qint64 slowest = 0;
  for (size_t part = 0; part < GetParam().parts.size(); ++part) {
    for (int i = 0;; ++i) {
      writer.build(&GetParam().parts[part], i);
      ASSERT_TRUE(waitUntil(
          [&] { return writer.state() == ServerThread::kBuilt || writer.state() == ServerThread::kNone; },
          60000));
      if (writer.state() == ServerThread::kNone) break;
      // The UI thread's own time, which the machine's load does not
      // stretch, is what the batch held the client for.
      const double sent = threadOwnMs();
      writer.write();
      const bool answered = waitUntil(
          [&] { return writer.state() != ServerThread::kWriting && server.countOf(1, 10) > pongs; }, 60000);
      ASSERT_EQ(writer.state(), ServerThread::kSent) << "batch " << i << " of part " << part;
      ASSERT_TRUE(answered) << "no answer to the ping after batch " << i << " of part " << part;
      pongs = server.countOf(1, 10);
      slowest = std::max(slowest, qint64(threadOwnMs() - sent));
      mostJustAfter = std::max(mostJustAfter, residentBytes() - residentBefore);
    }
    settle(kSettleMs);
    const qint64 growth = residentBytes() - residentBefore;
    EXPECT_LT(growth, kMostGrowth) << "after part " << part;
    mostGrowth = std::max(mostGrowth, growth);
  }
  // The test's own copy of a batch and its socket's count in the peak.
  std::cout << GetParam().name << ": most resident growth " << mostGrowth / kMB << " MB ("
            << mostJustAfter / kMB << " MB just after a batch, peak " << (peakBytes() - residentBefore) / kMB
            << " MB), slowest answer " << slowest << " ms" << std::endl;
  std::cout << GetParam().name << ": " << threadMinorFaults() - uiFaultsBefore
            << " pages faulted in on the UI thread" << std::endl;
  EXPECT_LT(slowest, kSlowestAnswerMs);
  EXPECT_TRUE(p.session().LoggedIn);
}

INSTANTIATE_TEST_SUITE_P(LongTexts, ServerGrowth, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });
