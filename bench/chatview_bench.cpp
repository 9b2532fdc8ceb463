// Room lines as a member waits for them: the server's bytes over loopback
// TCP into the client as the program builds it (the link, the frame
// splitter, the dispatcher, the room window's handler, the line builder and
// the chat view), each line built from its wire bytes, the view painted on
// the display the run has (an Xvfb under scripts/bench). A feeding thread
// writes `turn` lines and a ping in one write, waits for the answer to the
// ping, and writes the next: at most `turn` lines per event-loop turn.
// Beside it, in the same run and at the same lines per turn, the yardstick:
// a bare QTextBrowser that reads the same frames from its own socket and
// appends each line, painted as it goes (10,000 lines: its page grows
// without end, and is the faster for being shorter). Given two processors
// (taskset -c A,B) the UI thread runs on the first, the feed on the second.
//
// Each run reports lines per second, the UI thread's processor time per
// line (which a busy machine stretches less than the wall clock; the ratio
// to the yardstick is printed in both), the lines the view laid out (lines
// the page's cut drops before they are shown never are), the cost per line of
// the last 10,000 lines against lines 10,001 to 20,000 (flat only when the
// page is bounded), and the resident memory added after the first 10,000
// lines. The flood writes every line at once and reports the longest time
// between two paints of the view while the lines come in. Busy rooms: one
// room, then ten, all talking at once, the last joined shown, each write
// fifty lines to every room, each line with two links of its own, until
// long after the views' shared budget cuts: the longest time between two
// paints of the shown view, and the UI thread's processor time in it, ten
// rooms beside one. Last, lines of smiley codes alone.
#include "rooms/chatline.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/wiredclient.h"

#include "windowsbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 100000;
constexpr int kYardstickLines = 10000;
constexpr int kEdge = 10000;
constexpr int kSettled = 10000;  // lines after which the page is long full
constexpr double kGoalAtOne = 2;
constexpr double kGoalAtFifty = 5;
constexpr double kGoalGapMs = 100;
constexpr int kBusyLinesPerRoom = 3000;
constexpr int kBusyTurn = 50;
const QByteArray kRoom = "Lobby";
constexpr int kPatienceMs = 120000;

// The processor time of the calling thread: the UI thread's own work,
// which a busy machine stretches less than the wall clock.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// A room's talk as the server sends it (2/7, "room:nick:text"): nicks, now
// and then a link word, a smiley, an emoticon or a member's markup.
QByteArray lineFrame(int i) {
  static const QList<QByteArray> nicks = {"Ann", "Bob", "Carla", "Dmitri", "Eve"};
  static const QList<QByteArray> texts = {
      "hi all, how is everybody doing tonight?",
      "did you see the match yesterday? what a finish",
      "check www.example.com/news for the details",
      "lol ;12 that is the best thing I read all day",
      "<b>brb</b>, coffee",
      "anyone up for a game of cards later on? :-)",
      "the server was slow this morning :-(",
      "http://example.org/a/long/path?with=query&amp;and=more",
      "yes",
      "no way, really? tell me more about it \xe9t\xe9",
  };
  return ScriptedServer::frame(2, 7, kRoom + ':' + nicks[i % nicks.size()] + ':' + texts[i % texts.size()]);
}

const QByteArray &pingFrame() {
  static const QByteArray ping = ScriptedServer::frame(1, 10, "Ping");
  return ping;
}

// Given two processors or more (taskset -c A,B), the UI thread runs on the
// first and the feeding thread on the second; given one, both share it.
void pinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

const std::vector<int> &cpus() {
  static const std::vector<int> all = allowedCpus();
  return all;
}

// The server's end: one connection on loopback, fed from a thread of its
// own so that the UI thread does nothing but the client's work. Each batch
// is written whole and answered by one pong before the next is written.
class Feed {
 public:
  Feed() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
      std::perror("feed");
    m_port = ntohs(a.sin_port);
  }
  ~Feed() {
    if (m_thread.joinable()) m_thread.join();
    if (m_conn >= 0) ::close(m_conn);
    ::close(m_listener);
  }
  quint16 port() const { return m_port; }

  // Writes the batches in a thread (accepting the client first, once);
  // `done` runs on that thread after the last pong.
  void start(std::vector<QByteArray> batches, std::function<void()> done) {
    if (m_thread.joinable()) m_thread.join();
    m_thread = std::thread([this, batches = std::move(batches), done = std::move(done)] {
      if (cpus().size() > 1) pinTo(cpus()[1]);
      if (m_conn < 0) {
        // A client that never comes, or stops answering, ends the run.
        pollfd listener{m_listener, POLLIN, 0};
        if (::poll(&listener, 1, kPatienceMs) == 1)
          m_conn = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_conn < 0) {
          m_failed = true;
          done();
          return;
        }
        const int one = 1;
        ::setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const timeval patience{kPatienceMs / 1000, 0};
        ::setsockopt(m_conn, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
      }
      for (const QByteArray &batch : batches) {
        if (!writeAll(batch) || !awaitPong()) {
          m_failed = true;
          break;
        }
      }
      done();
    });
  }
  bool failed() const { return m_failed; }

 private:
  bool writeAll(const QByteArray &bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
      const ssize_t n = ::send(m_conn, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += n;
    }
    return true;
  }
  // Reads what the client sends until one more 1/10 has come.
  bool awaitPong() {
    for (;;) {
      while (m_in.size() >= frame::kHeaderSize) {
        const auto *p = reinterpret_cast<const uchar *>(m_in.constData());
        const qsizetype length = qFromBigEndian<quint32>(p + 2);
        if (m_in.size() < frame::kHeaderSize + length) break;
        const bool pong = qFromBigEndian<quint16>(p + 6) == 1 && qFromBigEndian<quint16>(p + 8) == 10;
        m_in.remove(0, frame::kHeaderSize + length);
        if (pong) return true;
      }
      char buf[4096];
      const ssize_t n = ::recv(m_conn, buf, sizeof buf, 0);
      if (n <= 0) return false;
      m_in.append(buf, n);
    }
  }

  int m_listener = -1;
  int m_conn = -1;
  quint16 m_port = 0;
  QByteArray m_in;
  std::thread m_thread;
  std::atomic<bool> m_failed = false;
};

// The feed's batches: `count` lines from `first` on, `turn` to a write, each
// write ended by a ping.
std::vector<QByteArray> batches(int first, int count, int turn) {
  std::vector<QByteArray> out;
  for (int i = 0; i < count; i += turn) {
    QByteArray b;
    for (int k = i; k < std::min(count, i + turn); ++k) b += lineFrame(first + k);
    out.push_back(b + pingFrame());
  }
  return out;
}

// Runs the event loop until the feed has written every batch and had its
// pongs.
bool feedAndWait(Feed &feed, std::vector<QByteArray> b) {
  QEventLoop loop;
  feed.start(std::move(b),
             [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
  loop.exec();
  return !feed.failed();
}

// The times of a widget's paints, on the wall clock and in the UI thread's
// processor time.
class PaintClock : public QObject {
 public:
  explicit PaintClock(QWidget *w) { w->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) {
      if (m_last.isValid()) {
        m_longestMs = std::max(m_longestMs, m_last.nsecsElapsed() / 1e6);
        m_longestCpuMs = std::max(m_longestCpuMs, (threadSeconds() - m_lastCpu) * 1e3);
      }
      m_last.start();
      m_lastCpu = threadSeconds();
      ++m_paints;
    }
    return false;
  }
  // From now on: the first gap runs from now to the first paint.
  void restart() {
    m_last.start();
    m_lastCpu = threadSeconds();
    m_longestMs = 0;
    m_longestCpuMs = 0;
    m_paints = 0;
  }
  // The longest gap so far, the one still open included.
  double longestMs() const { return std::max(m_longestMs, m_last.nsecsElapsed() / 1e6); }
  double longestCpuMs() const { return std::max(m_longestCpuMs, (threadSeconds() - m_lastCpu) * 1e3); }
  int paints() const { return m_paints; }

 private:
  QElapsedTimer m_last;
  double m_lastCpu = 0;
  double m_longestMs = 0;
  double m_longestCpuMs = 0;
  int m_paints = 0;
};

// Lines a view's document took in: every block it grew by, plus the one
// the first line fills on a blank page (a fresh one, or one the cut
// emptied).
class LaidOut : public QObject {
 public:
  explicit LaidOut(QTextDocument *d) : m_count(d->blockCount()), m_blank(d->isEmpty()) {
    connect(d, &QTextDocument::blockCountChanged, this, [this, d](int n) {
      if (n > m_count) {
        m_lines += n - m_count + (m_blank ? 1 : 0);
        m_blank = false;
      } else {
        m_blank = d->isEmpty();
      }
      m_count = n;
    });
  }
  int lines() const { return m_lines; }

 private:
  int m_count;
  bool m_blank;
  int m_lines = 0;
};

// One member's client as the program builds it, in the room Lobby once
// the server has said so.
struct Client : WiredClient {
  ChatView *view() {
    ChatRoom *room = windows->loadedRoom();
    return room ? room->view(room->selectedRoomIndex()) : nullptr;
  }
};

// The yardstick: a bare view that reads the frames from its socket, appends
// each room line as it comes and answers each ping.
class BareView : public QObject {
 public:
  explicit BareView(const QSize &size) {
    view.resize(size);
    view.show();
    connect(&socket, &QTcpSocket::readyRead, this, &BareView::read);
  }
  void read() {
    m_in += socket.readAll();
    qsizetype at = 0;
    while (m_in.size() - at >= frame::kHeaderSize) {
      const auto *p = reinterpret_cast<const uchar *>(m_in.constData() + at);
      const qsizetype length = qFromBigEndian<quint32>(p + 2);
      if (m_in.size() - at < frame::kHeaderSize + length) break;
      const int type = qFromBigEndian<quint16>(p + 6);
      const int subtype = qFromBigEndian<quint16>(p + 8);
      const QByteArray payload = m_in.mid(at + frame::kHeaderSize, length);
      at += frame::kHeaderSize + length;
      if (type == 2 && subtype == 7) {
        const QList<QByteArray> f = payload.split(':');
        view.append(QString::fromLatin1(f.value(1)) + QStringLiteral(": ") +
                    QString::fromLatin1(payload.mid(f.value(0).size() + f.value(1).size() + 2)));
      } else if (type == 1 && subtype == 10) {
        socket.write(ScriptedServer::frame(1, 10, "Pong"));
      }
    }
    m_in.remove(0, at);
  }

  QTextBrowser view;
  QTcpSocket socket;

 private:
  QByteArray m_in;
};

struct Run {
  int lines = 0;
  double seconds = 0;
  double cpuSeconds = 0;  // the UI thread's over the same time
  int laidOut = 0;
  double earlyUs = 0;  // per line, the kEdge lines after the first kSettled
  double lastUs = 0;   // per line, the last kEdge lines
  double addedMiB = 0;
  double longestGapMs = 0;
  int paints = 0;
  bool failed = false;
};

// The yardstick at `turn` lines per turn.
Run yardstick(int turn, const QSize &size) {
  Feed feed;
  BareView bare(size);
  bare.socket.connectToHost(QHostAddress::LocalHost, feed.port());
  Run run;
  run.lines = kYardstickLines;
  std::vector<QByteArray> writes = batches(0, kYardstickLines, turn);
  QElapsedTimer all;
  all.start();
  const double cpu = threadSeconds();
  run.failed = !feedAndWait(feed, std::move(writes));
  QCoreApplication::processEvents();  // the last lines painted
  run.seconds = all.nsecsElapsed() / 1e9;
  run.cpuSeconds = threadSeconds() - cpu;
  run.laidOut = bare.view.document()->blockCount();
  return run;
}

// A client, connected and in the room, its window on screen.
struct Connected {
  Connected() {
    client.net->connection.connectToServer(QStringLiteral("127.0.0.1"), feed.port());
    ok = feedAndWait(feed, {ScriptedServer::frame(2, 4, kRoom) + pingFrame()});
    ChatRoom *room = client.windows->loadedRoom();
    ok = ok && room && client.view();
    if (!ok) return;
    room->resize(800, 600);
    // Lines of every kind shown once: what the first showing loads (fonts,
    // pictures) is not part of a run.
    ok = feedAndWait(feed, batches(0, 10, 10));
    client.view()->flush();
    client.view()->repaint();
  }
  Feed feed;
  Client client;
  bool ok = false;
};

Run clientRun(int turn) {
  Run run;
  Connected c;
  if (!c.ok) return {.failed = true};
  ChatView *view = c.client.view();
  LaidOut laidOut(view->document());
  run.lines = kLines;
  // Made before the clock starts: the feed's work is not the client's.
  std::vector<QByteArray> settling = batches(0, kSettled, turn);
  std::vector<QByteArray> early = batches(kSettled, kEdge, turn);
  std::vector<QByteArray> middle = batches(kSettled + kEdge, kLines - kSettled - 2 * kEdge, turn);
  std::vector<QByteArray> last = batches(kLines - kEdge, kEdge, turn);
  double settledMiB = 0;
  QElapsedTimer all;
  QElapsedTimer edge;
  all.start();
  const double cpu = threadSeconds();
  // The runs of lines whose cost is compared, each ended with its lines on
  // screen.
  const auto finish = [view] {
    view->flush();
    view->repaint();
  };
  bool ok = feedAndWait(c.feed, std::move(settling));
  finish();
  settledMiB = residentMiB();
  edge.start();
  ok = ok && feedAndWait(c.feed, std::move(early));
  finish();
  run.earlyUs = edge.nsecsElapsed() / 1e3 / kEdge;
  ok = ok && feedAndWait(c.feed, std::move(middle));
  edge.start();
  ok = ok && feedAndWait(c.feed, std::move(last));
  finish();
  run.lastUs = edge.nsecsElapsed() / 1e3 / kEdge;
  run.seconds = all.nsecsElapsed() / 1e9;
  run.cpuSeconds = threadSeconds() - cpu;
  run.addedMiB = residentMiB() - settledMiB;
  run.laidOut = laidOut.lines();
  run.failed = !ok;
  return run;
}

// Every line in one write: the longest time the view goes unpainted while
// they come in.
Run flood() {
  Run run;
  Connected c;
  if (!c.ok) return {.failed = true};
  ChatView *view = c.client.view();
  LaidOut laidOut(view->document());
  PaintClock paints(view->viewport());
  run.lines = kLines;
  std::vector<QByteArray> everyLine = batches(0, kLines, kLines);
  QElapsedTimer all;
  all.start();
  paints.restart();
  run.failed = !feedAndWait(c.feed, std::move(everyLine));
  run.longestGapMs = paints.longestMs();
  run.paints = paints.paints();
  view->flush();
  view->repaint();
  run.seconds = all.nsecsElapsed() / 1e9;
  run.laidOut = laidOut.lines();
  return run;
}

// A line of a busy room: two links of its own, so that each line brings
// its view new styles, as links do.
QByteArray busyLineFrame(const QByteArray &room, int i) {
  const QByteArray n = QByteArray::number(i);
  return ScriptedServer::frame(2, 7,
                               room + ":Ann:see http://example.com/" + room + "/" + n +
                                   "/news and www.example.org/" + room + "/" + n +
                                   "/more for the details tonight");
}

QByteArray busyRoomName(int k) {
  return "Busy" + QByteArray::number(k);
}

// `count` lines to each of `rooms` rooms from line `first` on, `turn` to a
// room in each write.
std::vector<QByteArray> busyBatches(int rooms, int first, int count, int turn) {
  std::vector<QByteArray> out;
  for (int i = 0; i < count; i += turn) {
    QByteArray b;
    for (int r = 0; r < rooms; ++r)
      for (int k = i; k < std::min(count, i + turn); ++k) b += busyLineFrame(busyRoomName(r), first + k);
    out.push_back(b + pingFrame());
  }
  return out;
}

struct BusyRun {
  int rooms = 0;
  int lines = 0;
  double seconds = 0;
  double longestGapMs = 0;
  double longestCpuMs = 0;
  int paints = 0;
  int shownLaidOut = 0;
  int hiddenLaidOut = 0;
  const char *error = nullptr;
};

// `rooms` rooms joined and talking at once, the last one's tab shown.
BusyRun busyRooms(int rooms) {
  BusyRun run;
  run.rooms = rooms;
  Feed feed;
  Client client;
  client.net->connection.connectToServer(QStringLiteral("127.0.0.1"), feed.port());
  QByteArray joins;
  for (int r = 0; r < rooms; ++r) joins += ScriptedServer::frame(2, 4, busyRoomName(r));
  if (!feedAndWait(feed, {joins + pingFrame()})) return {.error = "the client did not answer the joins"};
  ChatRoom *room = client.windows->loadedRoom();
  ChatView *shown = client.view();
  if (!room || !shown) return {.error = "no room window"};
  room->resize(800, 600);
  // Lines of every kind shown once, in every room.
  if (!feedAndWait(feed, busyBatches(rooms, 0, 10, 10)))
    return {.error = "the client did not answer the first lines"};
  shown->flush();
  shown->repaint();
  std::vector<std::unique_ptr<LaidOut>> hidden;
  for (int t = 0; t < room->tabs().count(); ++t) {
    ChatView *v = room->view(room->tabs().at(t).index);
    if (v && v != shown) hidden.push_back(std::make_unique<LaidOut>(v->document()));
  }
  LaidOut shownLaidOut(shown->document());
  PaintClock paints(shown->viewport());
  std::vector<QByteArray> writes = busyBatches(rooms, 10, kBusyLinesPerRoom, kBusyTurn);
  QElapsedTimer all;
  all.start();
  paints.restart();
  const bool ok = feedAndWait(feed, std::move(writes));
  run.longestGapMs = paints.longestMs();
  run.longestCpuMs = paints.longestCpuMs();
  run.paints = paints.paints();
  shown->flush();
  shown->repaint();
  run.seconds = all.nsecsElapsed() / 1e9;
  run.lines = rooms * kBusyLinesPerRoom;
  run.shownLaidOut = shownLaidOut.lines();
  for (const auto &h : hidden) run.hiddenLaidOut += h->lines();
  if (!ok) run.error = "the feed lost its client";
  return run;
}

QSize clientViewSize() {
  Connected c;
  return c.ok ? c.client.view()->size() : QSize(600, 400);
}

// The results for the summary after the table.
std::map<int, Run> &yardsticks() {
  static std::map<int, Run> runs;
  return runs;
}
std::map<int, Run> &clientRuns() {
  static std::map<int, Run> runs;
  return runs;
}
Run &floodRun() {
  static Run run;
  return run;
}
std::map<int, BusyRun> &busyRuns() {
  static std::map<int, BusyRun> runs;
  return runs;
}

void counters(benchmark::State &state, const Run &r) {
  if (r.failed) {
    state.SkipWithError("the feed lost its client");
    return;
  }
  state.counters["lines_per_s"] = r.lines / r.seconds;
  state.counters["cpu_us_per_line"] = r.cpuSeconds * 1e6 / r.lines;
  state.counters["laid_out"] = r.laidOut;
}

// Arguments: lines per event-loop turn. The yardstick first, then the
// client, at each rate.
void BM_Yardstick(benchmark::State &state) {
  const int turn = static_cast<int>(state.range(0));
  static const QSize size = clientViewSize();
  for (auto _ : state) {
    const Run r = yardstick(turn, size);
    counters(state, r);
    yardsticks()[turn] = r;
  }
}

void BM_RoomLines(benchmark::State &state) {
  const int turn = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const Run r = clientRun(turn);
    counters(state, r);
    if (r.failed) return;
    state.counters["early10k_us_per_line"] = r.earlyUs;
    state.counters["last10k_us_per_line"] = r.lastUs;
    state.counters["last_over_early"] = r.lastUs / r.earlyUs;
    state.counters["added_MiB"] = r.addedMiB;
    const auto y = yardsticks().find(turn);
    if (y != yardsticks().end()) {
      state.counters["x_yardstick"] = (r.lines / r.seconds) / (y->second.lines / y->second.seconds);
      state.counters["x_yardstick_cpu"] = (y->second.cpuSeconds / y->second.lines) / (r.cpuSeconds / r.lines);
    }
    clientRuns()[turn] = r;
  }
}

void BM_Flood(benchmark::State &state) {
  for (auto _ : state) {
    const Run r = flood();
    counters(state, r);
    if (r.failed) return;
    state.counters["longest_unpainted_ms"] = r.longestGapMs;
    state.counters["paints"] = r.paints;
    floodRun() = r;
  }
}

// Arguments: the rooms talking at once.
void BM_BusyRooms(benchmark::State &state) {
  const int rooms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const BusyRun r = busyRooms(rooms);
    if (r.error) {
      state.SkipWithError(r.error);
      return;
    }
    state.counters["lines_per_s"] = r.lines / r.seconds;
    state.counters["longest_unpainted_ms"] = r.longestGapMs;
    state.counters["longest_ui_run_ms"] = r.longestCpuMs;
    state.counters["paints"] = r.paints;
    state.counters["shown_laid_out"] = r.shownLaidOut;
    state.counters["hidden_laid_out"] = r.hiddenLaidOut;
    busyRuns()[rooms] = r;
  }
}

// Lines of nothing but smiley codes, each built and shown in its own turn:
// a member's 8,190-byte line of 2,730 ";12". Reports milliseconds per line
// and how much of the page one such line takes.
void BM_SmileyFlood(benchmark::State &state) {
  const QString flood = QStringLiteral(";12").repeated(2730);
  const ChatLineSettings settings;
  for (auto _ : state) {
    ChatView view;
    view.resize(600, 400);
    view.show();
    view.showPage(BlankViewPage(0xFFEEDD));
    view.setTrimRule(ChatPage::TrimRule::room());
    QElapsedTimer all;
    all.start();
    constexpr int kSmileyLines = 100;
    for (int i = 0; i < kSmileyLines; ++i) {
      view.appendLine(RoomLine(QStringLiteral("Eve:"), flood, {0xFF8080, 0xFF0000, false, 2}, settings,
                               QTime(21, 0, i % 60)));
      QCoreApplication::processEvents();
    }
    state.counters["ms_per_line"] = all.nsecsElapsed() / 1e6 / kSmileyLines;
    state.counters["line_share_of_page"] =
        double(view.page().lines().back().size()) / double(ChatPage::TrimRule::room().keep);
  }
}

BENCHMARK(BM_Yardstick)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RoomLines)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Yardstick)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RoomLines)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Flood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_SmileyFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BusyRooms)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (cpus().size() > 1) pinTo(cpus()[0]);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nRoom lines from the socket, painted on %s:\n", qPrintable(QGuiApplication::platformName()));
  for (const auto &[turn, r] : clientRuns()) {
    const auto y = yardsticks().find(turn);
    if (y == yardsticks().end()) continue;
    const double rate = r.lines / r.seconds;
    const double bare = y->second.lines / y->second.seconds;
    const double us = r.cpuSeconds * 1e6 / r.lines;
    const double bareUs = y->second.cpuSeconds * 1e6 / y->second.lines;
    const double goal = turn == 1 ? kGoalAtOne : kGoalAtFifty;
    const auto verdict = [goal](double ratio) { return ratio >= goal ? "met" : "missed"; };
    std::printf(
        "  %d line(s) per turn (goal >= %.0fx the yardstick), %d of %d lines laid out:\n"
        "    wall time:      %.0f lines/s = %.2fx the yardstick's %.0f lines/s (%s)\n"
        "    processor time: %.1f us a line of the UI thread = %.2fx the yardstick's %.1f us (%s)\n",
        turn, goal, r.laidOut, r.lines, rate, rate / bare, bare, verdict(rate / bare), us, bareUs / us,
        bareUs, verdict(bareUs / us));
  }
  const Run &f = floodRun();
  if (f.lines > 0)
    std::printf(
        "  flood of %d lines in one write: %.0f lines/s (%d laid out), %d paints, longest unpainted %.1f ms "
        "(goal <= %.0f ms, %s)\n",
        f.lines, f.lines / f.seconds, f.laidOut, f.paints, f.longestGapMs, kGoalGapMs,
        f.longestGapMs <= kGoalGapMs ? "met" : "missed");
  for (const auto &[rooms, r] : busyRuns())
    std::printf(
        "  %d busy room(s), %d lines, %d a write to each: %.0f lines/s, %d paints of the shown view, "
        "longest unpainted %.1f ms, the UI thread's longest run between two paints %.1f ms (goal <= %.0f ms, "
        "%s); lines laid out: %d in the shown view, %d in the others\n",
        rooms, r.lines, kBusyTurn, r.lines / r.seconds, r.paints, r.longestGapMs, r.longestCpuMs, kGoalGapMs,
        r.longestCpuMs <= kGoalGapMs ? "met" : "missed", r.shownLaidOut, r.hiddenLaidOut);
  return 0;
}
