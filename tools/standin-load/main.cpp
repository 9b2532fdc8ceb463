// tavemo-standin-load: starts the stand-in on a fresh data folder and loads
// it the way a busy evening would, printing what members would notice.
//
//  1. registers every member it needs, many at once;
//  2. signs on a burst of members all at once (default 1,000) and counts
//     how many make it;
//  3. has a room of chatting members (default 100) and, while they chat,
//     has another crowd (default 1,000) arrive at once, sign on and leave at
//     once, three times (--runs): the time from a line's sending to its
//     arrival at each member is the relay latency, printed as percentiles
//     before and during each crowd, their median beside the goal, and the
//     lines that never arrived.
//
// Every crowd's connections are opened, and their first frames sent, before
// any of them is handed to the event loop: the server sees them arrive at
// once, as from a crowd of machines. Opened one by one through the event
// loop, each waiting for its connected() signal, they would trickle in over
// a tenth of a second and spare the server the arrival it must bear.

#include "connection/outrooms.h"
#include "foundation/cp1252.h"
#include "loadmember.h"
#include "loadverdict.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString kRoom = QStringLiteral("LoadRoom");

// A command-line tool: waiting here is the whole point, so the loop runs
// until the condition holds.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// The time the stand-in's event loop (its main thread) has spent on a
// processor so far, in ms; negative where the system does not say.
double loopBusyMs(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  bool ok = false;
  const double ns = stat.readAll().split(' ').value(0).toDouble(&ok);
  return ok ? ns / 1e6 : -1;
}

void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

QString nickOf(int i) {
  return QStringLiteral("load%1").arg(i, 5, 10, QLatin1Char('0'));
}
QString passwordOf(int i) {
  return QStringLiteral("pass-%1").arg(i);
}

using Members = std::vector<std::unique_ptr<LoadMember>>;

struct Tally {
  int done = 0, refused = 0, lost = 0, pending = 0;
  std::vector<qint64> ms;  // time to done, per member
  qint64 openMs = 0;       // opening every connection
  QString firstWhy;
};

Tally tally(const Members &members) {
  Tally t;
  for (const auto &m : members) {
    switch (m->outcome()) {
      case LoadMember::Outcome::Done:
        ++t.done;
        t.ms.push_back(m->elapsedMs());
        break;
      case LoadMember::Outcome::Refused:
        ++t.refused;
        break;
      case LoadMember::Outcome::Lost:
        ++t.lost;
        break;
      case LoadMember::Outcome::Pending:
        ++t.pending;
        break;
    }
    if (m->outcome() != LoadMember::Outcome::Done && t.firstWhy.isEmpty()) t.firstWhy = m->why();
  }
  std::sort(t.ms.begin(), t.ms.end());
  return t;
}

double percentile(const std::vector<qint64> &sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t i = std::min(sorted.size() - 1, std::size_t(p / 100.0 * double(sorted.size())));
  return double(sorted[i]);
}

void printTally(const char *what, const Tally &t, qint64 wallMs) {
  std::printf(
      "%-31s %5d ok %4d refused %4d lost %4d unanswered  in %6lld ms  (each: median %5.0f ms, "
      "max %5.0f ms; all opened in %lld ms)\n",
      what, t.done, t.refused, t.lost, t.pending, static_cast<long long>(wallMs), percentile(t.ms, 50),
      t.ms.empty() ? 0.0 : double(t.ms.back()), static_cast<long long>(t.openMs));
  if (!t.firstWhy.isEmpty()) std::printf("%-34s first failure: %s\n", "", qPrintable(t.firstWhy));
}

// Connects every member to the stand-in and has it say its opening, all
// before the event loop sees any of them; the milliseconds it took.
qint64 openAtOnce(const Members &members, quint16 port) {
  QElapsedTimer wall;
  wall.start();
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> fds(members.size(), -1);
  std::vector<QString> why(members.size());
  // Loopback connects complete at once while the server's backlog has room.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0) {
      fds[i] = fd;
      continue;
    }
    why[i] = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (fds[i] < 0) continue;
    const int one = 1;
    ::setsockopt(fds[i], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const QByteArray opening = members[i]->opening();
    if (::send(fds[i], opening.constData(), std::size_t(opening.size()), MSG_NOSIGNAL) != opening.size()) {
      why[i] = QStringLiteral("the opening could not be sent");
      ::close(std::exchange(fds[i], -1));
    }
  }
  const qint64 ms = wall.elapsed();
  for (std::size_t i = 0; i < members.size(); ++i) members[i]->start(fds[i], why[i]);
  return ms;
}

// Has `count` members from `first` arrive at once for `goal` and waits for all.
Tally runAtOnce(const char *what, quint16 port, int first, int count, int timeoutMs, LoadMember::Goal goal,
                Members *keep = nullptr) {
  Members members;
  for (int i = first; i < first + count; ++i) {
    members.push_back(std::make_unique<LoadMember>(nickOf(i), passwordOf(i)));
    members.back()->setGoal(goal, kRoom);
  }
  QElapsedTimer wall;
  wall.start();
  const qint64 openMs = openAtOnce(members, port);
  waitUntil(
      [&] {
        return std::none_of(members.begin(), members.end(),
                            [](const auto &m) { return m->outcome() == LoadMember::Outcome::Pending; });
      },
      timeoutMs);
  Tally t = tally(members);
  t.openMs = openMs;
  if (what) printTally(what, t, wall.elapsed());
  if (keep)
    *keep = std::move(members);
  else
    for (auto &m : members) m->close();
  return t;
}

// A time measured, and when on the chat's clock: a line's relay to one
// member, by when the line was sent.
struct Sample {
  qint64 at;
  qint64 ms;
};

// Sorted, the times of the samples in [from, to).
std::vector<qint64> sentBetween(const std::vector<Sample> &samples, qint64 from, qint64 to) {
  std::vector<qint64> v;
  for (const Sample &s : samples)
    if (s.at >= from && s.at < to) v.push_back(s.ms);
  std::sort(v.begin(), v.end());
  return v;
}

void printLatencies(const char *what, const std::vector<qint64> &sorted) {
  std::printf("  relay %-8s %8zu lines   p50 %6.1f ms   p99 %6.1f ms   max %6.1f ms\n", what, sorted.size(),
              percentile(sorted, 50), percentile(sorted, 99), sorted.empty() ? 0.0 : double(sorted.back()));
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  raiseOpenFileLimit();

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Loads a fresh tavemo-standin and prints what members notice."));
  parser.addHelpOption();
  const QCommandLineOption standinOption(
      QStringLiteral("standin"), QStringLiteral("The stand-in program."), QStringLiteral("path"),
      QDir(QCoreApplication::applicationDirPath()).filePath("tavemo-standin"));
  const QCommandLineOption burstOption(QStringLiteral("burst"), QStringLiteral("Members signing on at once."),
                                       QStringLiteral("n"), QStringLiteral("1000"));
  const QCommandLineOption chattersOption(QStringLiteral("chatters"),
                                          QStringLiteral("Members chatting in a room."), QStringLiteral("n"),
                                          QStringLiteral("100"));
  const QCommandLineOption loginsOption(QStringLiteral("logins"),
                                        QStringLiteral("Members signing on while the room chats."),
                                        QStringLiteral("n"), QStringLiteral("1000"));
  const QCommandLineOption rateOption(
      QStringLiteral("rate"),
      QStringLiteral("Lines per second per chatter (the stand-in's flood limit lets one a second through)."),
      QStringLiteral("n"), QStringLiteral("1"));
  const QCommandLineOption runsOption(
      QStringLiteral("runs"),
      QStringLiteral("Crowds arriving while the room chats, one after another; "
                     "the goal is held to the median."),
      QStringLiteral("n"), QStringLiteral("3"));
  // The late arrivals, run by a second copy of this program.
  QCommandLineOption crowdOption(QStringLiteral("crowd"),
                                 QStringLiteral("Signs on members first..first+n-1."),
                                 QStringLiteral("port:first:n"));
  crowdOption.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOptions(
      {standinOption, burstOption, chattersOption, loginsOption, rateOption, runsOption, crowdOption});
  parser.process(app);
  if (parser.isSet(crowdOption)) {
    const QStringList f = parser.value(crowdOption).split(':');
    const int count = f.value(2).toInt();
    const Tally t = runAtOnce("signed on while the room chats", quint16(f.value(0).toUInt()),
                              f.value(1).toInt(), count, 120000, LoadMember::Goal::SignOn);
    // All leave at once as the process ends.
    return t.done == count ? 0 : 1;
  }
  const int burst = parser.value(burstOption).toInt();
  const int chatters = parser.value(chattersOption).toInt();
  const int logins = parser.value(loginsOption).toInt();
  const double rate = std::max(0.1, parser.value(rateOption).toDouble());
  const int runs = std::max(1, parser.value(runsOption).toInt());

  QTemporaryDir data;
  QProcess standin;
  standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // All of the load comes from one address.
  const int total = burst + chatters + logins;
  // The machine's load before the run adds to it: the goal it is held to.
  double load = -1;
  if (getloadavg(&load, 1) != 1) load = -1;
  standin.start(parser.value(standinOption),
                {"--port", "0", "--data", data.path(), "--max-per-address", QString::number(2 * total)});
  quint16 port = 0;
  QByteArray said;
  waitUntil(
      [&] {
        said += standin.readAllStandardOutput();
        const auto m =
            QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromLatin1(said));
        if (m.hasMatch()) port = m.captured(1).toUShort();
        return port != 0 || standin.state() == QProcess::NotRunning;
      },
      10000);
  if (!port) {
    std::fprintf(stderr, "tavemo-standin-load: the stand-in did not start: %s\n", said.constData());
    return 1;
  }
  std::printf(
      "stand-in %s on port %u; %d at once, %d chatting at %.1f lines/s each, %d arriving at once "
      "meanwhile, %d times\n\n",
      qPrintable(parser.value(standinOption)), port, burst, chatters, rate, logins, runs);

  // 1. Accounts: the burst members, the chatters and the late arrivals.
  {
    QElapsedTimer wall;
    wall.start();
    int done = 0;
    // In waves, as sign-ups come in on a busy day.
    constexpr int kWave = 100;
    for (int first = 0; first < total; first += kWave) {
      const Tally t =
          runAtOnce(nullptr, port, first, std::min(kWave, total - first), 120000, LoadMember::Goal::Register);
      done += t.done;
    }
    std::printf("%-34s %5d of %d in %lld ms, %d at a time\n\n", "registered", done, total,
                static_cast<long long>(wall.elapsed()), kWave);
  }

  // 2. Everyone at once.
  runAtOnce("signed on at once", port, 0, burst, 120000, LoadMember::Goal::SignOn);

  // 3. A chatting room, then crowds arriving while it chats.
  Members room;
  const Tally joined =
      runAtOnce("chatters in the room", port, burst, chatters, 60000, LoadMember::Goal::Join, &room);
  if (joined.done == 0) return 1;
  QElapsedTimer clock;
  clock.start();
  std::vector<Sample> relays;
  for (auto &m : room) {
    m->onFrame = [&](int type, int subtype, QByteArrayView payload) {
      if (type != 2 || subtype != 7) return;
      // "room:nick:<sent-at-ms> text"
      const qsizetype a = payload.indexOf(':');
      const qsizetype b = a < 0 ? -1 : payload.sliced(a + 1).indexOf(':');
      if (b < 0) return;
      const QByteArrayView rest = payload.sliced(a + 1 + b + 1);
      const qsizetype blank = rest.indexOf(' ');
      bool ok = false;
      const qint64 sent = rest.first(blank < 0 ? rest.size() : blank).toByteArray().toLongLong(&ok);
      if (ok) relays.push_back({sent, clock.elapsed() - sent});
    };
  }
  // How late this program's own timer fires: the share of the latency that
  // is the measuring, not the server.
  std::vector<Sample> ownLag;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  constexpr int kTickMs = 5;
  qint64 lastTick = clock.elapsed();
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    ownLag.push_back({now, std::max<qint64>(0, now - lastTick - kTickMs)});
    lastTick = now;
  });
  tick.start(kTickMs);
  // Each chatter speaks at its own steady pace, spread over the period.
  std::vector<std::unique_ptr<QTimer>> talk;
  qint64 linesSent = 0;
  const int periodMs = std::max(1, int(1000.0 / rate));
  for (std::size_t i = 0; i < room.size(); ++i) {
    LoadMember *m = room[i].get();
    if (m->outcome() != LoadMember::Outcome::Done) continue;
    auto timer = std::make_unique<QTimer>();
    // Coarse timers would be lined up to fire together: a clump, not a pace.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [m, &clock, &linesSent] {
      ++linesSent;
      m->send(
          out::RoomSay(kRoom, QString::number(clock.elapsed()) + QStringLiteral(" hello from ") + m->nick()));
    });
    QTimer::singleShot(int(i * periodMs / room.size()), Qt::PreciseTimer, timer.get(),
                       [t = timer.get(), periodMs] { t->start(periodMs); });
    talk.push_back(std::move(timer));
  }

  // Each crowd's window runs from its arrival until a while after its
  // connections closed, so the server's noticing that they left counts too.
  constexpr int kQuietMs = 3000;
  constexpr int kLeavingMs = 500;
  std::vector<double> duringP99;
  bool allArrived = true;
  for (int run = 1; run <= runs; ++run) {
    const double busyAtStart = loopBusyMs(standin.processId());
    const qint64 quietFrom = clock.elapsed();
    waitUntil([] { return false; }, kQuietMs);
    const double busyBefore = loopBusyMs(standin.processId());
    const qint64 crowdFrom = clock.elapsed();
    // The crowd comes from a program of its own, as from machines of their
    // own: its connecting does not hold up the room's reading here.
    QProcess crowd;
    crowd.setProcessChannelMode(QProcess::ForwardedChannels);
    std::printf("crowd %d of %d:\n", run, runs);
    std::fflush(stdout);
    crowd.start(QCoreApplication::applicationFilePath(),
                {"--crowd", QStringLiteral("%1:%2:%3").arg(port).arg(burst + chatters).arg(logins)});
    waitUntil([&] { return crowd.state() == QProcess::NotRunning; }, 180000);
    allArrived = allArrived && crowd.exitStatus() == QProcess::NormalExit && crowd.exitCode() == 0;
    const qint64 crowdGone = clock.elapsed();
    waitUntil([] { return false; }, kLeavingMs);
    const double busyDuring = loopBusyMs(standin.processId());
    const qint64 crowdTo = clock.elapsed();
    const std::vector<qint64> quiet = sentBetween(relays, quietFrom, crowdFrom);
    const std::vector<qint64> during = sentBetween(relays, crowdFrom, crowdTo);
    printLatencies("before", quiet);
    printLatencies("during", during);
    duringP99.push_back(percentile(during, 99));
    std::printf("  (this program's own timer lateness, p99: before %.0f ms, during %.0f ms)\n",
                percentile(sentBetween(ownLag, quietFrom, crowdFrom), 99),
                percentile(sentBetween(ownLag, crowdFrom, crowdTo), 99));
    if (busyAtStart >= 0 && busyBefore >= 0 && busyDuring >= 0) {
      // What the chatting alone costs, from the quiet room: the rest is the
      // crowd's share.
      const double quietShare =
          (busyBefore - busyAtStart) / double(std::max<qint64>(1, crowdFrom - quietFrom));
      const double duringMs = double(crowdTo - crowdFrom);
      std::printf(
          "  stand-in event loop busy: %.0f%% before, %.0f%% during the crowd (%.0f ms of %.0f ms); "
          "%.0f us per member beyond the chatting\n",
          100 * quietShare, 100 * (busyDuring - busyBefore) / std::max(1.0, duringMs),
          busyDuring - busyBefore, duringMs,
          1000 * (busyDuring - busyBefore - quietShare * duringMs) / std::max(1, logins));
    }
    std::printf("  (crowd arrived %lld ms after the quiet room began and had left %lld ms later)\n\n",
                static_cast<long long>(crowdFrom - quietFrom), static_cast<long long>(crowdGone - crowdFrom));
  }
  const qint64 afterFrom = clock.elapsed();
  waitUntil([] { return false; }, 2000);
  talk.clear();
  printLatencies("after", sentBetween(relays, afterFrom, clock.elapsed()));
  // Every member of the room hears every line, its own too.
  const qint64 expected = linesSent * joined.done;
  waitUntil([&] { return qint64(relays.size()) >= expected; }, 10000);
  const qint64 lost = expected - qint64(relays.size());
  std::printf("  lines: %lld sent, %lld deliveries expected, %zu arrived, %lld lost\n",
              static_cast<long long>(linesSent), static_cast<long long>(expected), relays.size(),
              static_cast<long long>(lost));

  const double during = median(duringP99);
  const LoadVerdict verdict = LoadVerdict::of(during, load, allArrived, lost == 0);
  QStringList each;
  for (double p : duringP99) each.append(QString::number(p, 'f', 1));
  std::printf(
      "\n  relay p99 while %d arrive at once, median of %d crowds (%s): %.1f ms (goal < %.0f ms at the load "
      "of %.1f before the run, < %.0f ms below %.0f and < %.0f ms up to %.0f); %s, %s: %s\n",
      logins, runs, qPrintable(each.join(QStringLiteral(", "))), during, verdict.goalMs, load,
      LoadVerdict::kQuietGoalP99Ms, LoadVerdict::kQuietLoad, LoadVerdict::kBusyGoalP99Ms,
      LoadVerdict::kBusiestLoad, allArrived ? "all signed on" : "NOT all signed on",
      lost == 0 ? "no line lost" : "LINES LOST", qPrintable(verdict.text));
  for (auto &m : room) m->close();
  standin.terminate();
  standin.waitForFinished(5000);
  return 0;
}
