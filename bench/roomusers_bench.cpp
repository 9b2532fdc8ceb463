// A busy room of 5,000 members in the room window the program makes and
// shows, at its own size: every join, leave or change of rank brings the
// whole list again (2/5), and a join or a leave then the room's line that
// says so (2/7), as the server sends them. The client takes each frame's
// bytes as it does from the socket (the frame splitter, the dispatcher, the
// parser, the handler), and its room window brings its user list (the
// program's list widget and model) and its chat view up to date; the event
// loop then lays them out and paints them, as the next turns of the program
// do, and the program gives freed memory back after a burst of frames. The
// yardstick is the full rebuild of the same list from the same
// bytes (parsed, cleared and every row made again, as the window once did
// at every change). Joins alone are also read from the client's socket, as
// the program reads them, with all that follows them in the event loop.
// After the table the cost per change is printed beside
// the goal and the yardstick, with the platform the windows painted on and
// what of the real program's cost the benchmark leaves out;
// bench/linkpartner.sh times the real program's joins.
#include "connection/framesplitter.h"
#include "connection/inrooms.h"
#include "connection/serverconnection.h"
#include "connection/serverpacket.h"
#include "foundation/utilities.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/roompictures.h"
#include "support/scriptedserver.h"
#include "support/wiredclient.h"

#include "windowsbench.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMs = 1.0;

// The platform the windows painted on, for the lines after the table.
std::string &platformName() {
  static std::string name;
  return name;
}
const QString kRoom = QStringLiteral("Lobby");

QByteArray frameOf(int type, int subtype, const QByteArray &payload) {
  return *BuildServerPacket(payload, type, subtype);
}

// One member's client, its windows made and its messages wired; the
// server's word that the member is in the room opens the room window as
// the program opens it. It never connects.
struct Client : WiredClient {
  Client() : WiredClient(Sends::Nowhere) {
    dispatch(frameOf(in::RoomJoined::kType, in::RoomJoined::kSubtype, kRoom.toLatin1()));
    room = windows->room();
    QCoreApplication::processEvents();
    QTreeView *shown = list();
    rebuilt.setRootIsDecorated(false);
    rebuilt.setUniformRowHeights(true);
    rebuilt.setColumnCount(3);
    rebuilt.setHeaderLabels({QString(), QStringLiteral("Nick"), QStringLiteral("Level")});
    rebuilt.header()->setStretchLastSection(false);
    rebuilt.header()->setSectionResizeMode(1, QHeaderView::Stretch);
    rebuilt.setColumnWidth(0, 24);
    rebuilt.setColumnWidth(2, 40);
    rebuilt.setFixedSize(shown->size());
    rebuilt.show();
  }
  QTreeView *list() const { return room->userList(room->selectedRoomIndex()); }
  // The next frame of the bytes, as the socket brings them.
  FrameSplitter::Frame take(const QByteArray &bytes) {
    splitter.append(bytes);
    FrameSplitter::Frame frame;
    splitter.next(frame);
    return frame;
  }
  // Every frame of the bytes through the dispatcher, as the program's link
  // hands them on.
  void dispatch(const QByteArray &bytes) {
    splitter.append(bytes);
    FrameSplitter::Frame frame;
    while (splitter.next(frame) == FrameSplitter::Status::Frame)
      net->dispatcher.DispatchServerPacket(frame.type(), frame.subtype(), frame.payload());
  }

  ChatRoom *room = nullptr;
  // The yardstick's list, beside the room window.
  QTreeWidget rebuilt;
  FrameSplitter splitter;
};

// The room's list as the server sends it, in the order the members joined;
// one in ten carries a rank mark.
class Crowd {
 public:
  explicit Crowd(int size) {
    for (int i = 0; i < size; ++i) join();
  }
  const QStringList &names() const { return m_names; }
  // A newcomer at the end; a member anywhere leaves; a member's rank changes
  // in place.
  void join() {
    m_names.append(nameOf(m_next++));
    m_line = StripNickMarks(m_names.last()) + QStringLiteral(" has joined the channel.");
  }
  void leave() {
    const QString name = m_names.takeAt(m_random.bounded(static_cast<int>(m_names.size())));
    m_line = StripNickMarks(name) + QStringLiteral(" has left the channel.");
  }
  void promote() {
    QString &name = m_names[m_random.bounded(static_cast<int>(m_names.size()))];
    name = name.startsWith(u'@') ? StripNickMarks(name) : u'@' + name;
    m_line.clear();
  }
  // One change of a churning room: joins and leaves by turns, now and then
  // a change of rank; or, where `joinsOnly`, a join.
  void step(int turn, bool joinsOnly) {
    if (joinsOnly)
      join();
    else if (turn % 5 == 4)
      promote();
    else if (turn % 2 == 0)
      join();
    else
      leave();
  }
  // The last change as the server sends it: the list's frame, then for a
  // join or a leave the room's line that says so, from the room's host.
  QByteArray frame() const {
    QByteArray payload = kRoom.toLatin1() + ':';
    for (const QString &name : m_names) payload += name.toLatin1() + ';';
    return frameOf(in::RoomUsers::kType, in::RoomUsers::kSubtype, payload);
  }
  QByteArray line() const {
    return m_line.isEmpty() ? QByteArray()
                            : frameOf(in::RoomText::kType, in::RoomText::kSubtype,
                                      kRoom.toLatin1() + ":**ChanHost:" + m_line.toLatin1());
  }

 private:
  static QString nameOf(int i) {
    const QString nick = QStringLiteral("Member%1").arg(i);
    return i % 10 == 0 ? u'@' + nick : nick;
  }
  QStringList m_names;
  QString m_line;
  int m_next = 0;
  QRandomGenerator m_random{39};
};

// The whole list made again on a tree widget of the room list's make and
// size: cleared, one row per name.
void rebuild(QTreeWidget *list, const QStringList &names) {
  list->clear();
  for (const QString &name : names) {
    const int level = in::RoomUsers::levelOf(name);
    auto *row = new QTreeWidgetItem(list);
    row->setIcon(0, roompictures::level(level));
    row->setText(1, StripNickMarks(name));
    row->setText(2, QString::number(level));
  }
}

double threadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// How long the event loop runs after each change: the chat view shows a
// new line at its own pace, within three frames, and then it is painted;
// here one change every 200 ms.
constexpr int kSettleMs = 200;

// The event loop runs for `ms`, waiting for events as the program's does.
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// What kSettleMs of the event loop cost the idle client.
double idleMs() {
  constexpr int kRuns = 10;
  double idle = 0;
  for (int i = 0; i < kRuns; ++i) {
    const double t = threadMs();
    runFor(kSettleMs);
    idle += (threadMs() - t) / kRuns;
  }
  return idle;
}

// Each change's whole, for the counters: their mean, median and p90.
void countTurns(benchmark::State &state, std::vector<double> turns) {
  std::sort(turns.begin(), turns.end());
  double sum = 0;
  for (double t : turns) sum += t;
  state.counters["turn_ms"] = turns.empty() ? 0 : sum / static_cast<double>(turns.size());
  state.counters["turn_median_ms"] =
      turns.empty() ? 0 : (turns[(turns.size() - 1) / 2] + turns[turns.size() / 2]) / 2;
  state.counters["turn_p90_ms"] =
      turns.empty() ? 0 : turns[std::min(turns.size() - 1, turns.size() * 9 / 10)];
}

// Each change of the crowd, its frames made untimed, is handed to the
// client; the UI thread's processor time is counted apart for taking the
// list's frame in (split off, parsed, handled: the window's list brought up
// to date), for the room's line that follows a join or a leave (through
// the program's handler to the chat view, the same in both), for the list
// laying its rows out (which it otherwise does at the start of the next
// event-loop turn) and for the event loop's turns in the kSettleMs after
// it: the paint of the rows in sight, the line shown in the chat view and
// painted, less what the same time costs the idle client.
template <typename Show, typename List>
void churn(benchmark::State &state, Show show, List listOf, bool joinsOnly = false) {
  Client client;
  Crowd crowd(static_cast<int>(state.range(0)));
  show(client, crowd.frame());
  client.dispatch(crowd.line());
  runFor(kSettleMs);
  platformName() = QGuiApplication::platformName().toStdString();
  const double idle = idleMs();
  double call = 0;
  double line = 0;
  double layout = 0;
  double paint = 0;
  int turn = 0;
  std::vector<double> turns;  // each change's whole
  for (auto _ : state) {
    state.PauseTiming();
    crowd.step(turn++, joinsOnly);
    const QByteArray bytes = crowd.frame();
    const QByteArray said = crowd.line();
    state.ResumeTiming();
    const double t0 = threadMs();
    show(client, bytes);
    const double tl = threadMs();
    client.dispatch(said);
    const double t1 = threadMs();
    // Asking where a row is makes the list lay out its rows now.
    listOf(client)->visualRect(listOf(client)->model()->index(0, 0));
    const double t2 = threadMs();
    runFor(kSettleMs);
    const double t3 = threadMs() - idle;
    call += tl - t0;
    line += t1 - tl;
    layout += t2 - t1;
    paint += t3 - t2;
    turns.push_back(t3 - t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["call_ms"] = call / n;
  state.counters["layout_ms"] = layout / n;
  state.counters["paint_ms"] = paint / n;
  state.counters["line_ms"] = line / n;
  state.counters["change_ms"] = (call + layout) / n;
  // Everything the UI thread did for the change, its line and its paint.
  countTurns(state, turns);
  state.counters["rows"] = static_cast<double>(listOf(client)->model()->rowCount());
}

// The program's way: the frame through the dispatcher to the room window.
void BM_ChangeShown(benchmark::State &state) {
  churn(
      state, [](Client &c, const QByteArray &bytes) { c.dispatch(bytes); },
      [](Client &c) { return c.list(); });
}

// Joins alone, as a room fills up in the evening.
void BM_JoinShown(benchmark::State &state) {
  churn(
      state, [](Client &c, const QByteArray &bytes) { c.dispatch(bytes); },
      [](Client &c) { return c.list(); }, true);
}

// A join as the program takes it from its socket: the server's bytes
// written to the client's connection (by a server in the same thread, whose
// write of them counts too), read by the event loop as they come, with all
// that follows them in kSettleMs.
void BM_JoinFromSocket(benchmark::State &state) {
  Client client;
  ScriptedServer server;
  client.net->connection.connectToServer(QStringLiteral("127.0.0.1"), server.port());
  if (!server.waitForClient()) {
    state.SkipWithError("the client did not connect");
    return;
  }
  Crowd crowd(static_cast<int>(state.range(0)));
  server.sendRaw(crowd.frame() + crowd.line());
  runFor(kSettleMs);
  const double idle = idleMs();
  std::vector<double> turns;
  for (auto _ : state) {
    state.PauseTiming();
    crowd.step(0, true);
    const QByteArray bytes = crowd.frame() + crowd.line();
    state.ResumeTiming();
    const double t0 = threadMs();
    server.sendRaw(bytes);
    runFor(kSettleMs);
    turns.push_back(threadMs() - t0 - idle);
  }
  countTurns(state, turns);
  state.counters["rows"] = static_cast<double>(client.list()->model()->rowCount());
}

void BM_FullRebuild(benchmark::State &state) {
  churn(
      state,
      [](Client &c, const QByteArray &bytes) {
        const FrameSplitter::Frame frame = c.take(bytes);
        rebuild(&c.rebuilt, in::RoomUsers::parse(frame.payload()).value->names);
      },
      [](Client &c) -> QTreeView * { return &c.rebuilt; });
}

void members(benchmark::internal::Benchmark *b) {
  b->ArgNames({"members"})->Arg(5000)->Unit(benchmark::kMillisecond);
}

// A room of 500 beside it: the paint, of the rows in sight alone, costs
// the same in both.
BENCHMARK(BM_ChangeShown)->Apply(members)->Arg(500)->Iterations(150);
BENCHMARK(BM_JoinShown)->Apply(members)->Iterations(150);
BENCHMARK(BM_JoinFromSocket)->Apply(members)->Iterations(150);
BENCHMARK(BM_FullRebuild)->Apply(members)->Iterations(150);

// Keeps the costs of each run for the lines after the table.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &r : runs)
      if (r.run_type == Run::RT_Iteration)
        for (const auto &[name, counter] : r.counters) costs[r.benchmark_name()][name] = counter.value;
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::map<std::string, double>> costs;
};

}  // namespace

int main(int argc, char **argv) {
  GoalReporter reporter;
  RunWindowBenchmarks(argc, argv, &reporter);
  const auto shown = reporter.costs.find("BM_ChangeShown/members:5000/iterations:150");
  const auto small = reporter.costs.find("BM_ChangeShown/members:500/iterations:150");
  const auto rebuilt = reporter.costs.find("BM_FullRebuild/members:5000/iterations:150");
  const auto joins = reporter.costs.find("BM_JoinShown/members:5000/iterations:150");
  const auto socketJoins = reporter.costs.find("BM_JoinFromSocket/members:5000/iterations:150");
  if (shown != reporter.costs.end() && rebuilt != reporter.costs.end() && small != reporter.costs.end() &&
      joins != reporter.costs.end() && socketJoins != reporter.costs.end()) {
    auto &joined = joins->second;
    auto &fromSocket = socketJoins->second;
    auto &change = shown->second;
    auto &rebuild = rebuilt->second;
    std::printf(
        "\nA join, leave or change of rank among 5,000 members, UI thread's processor time:\n"
        "  the change, from the frame's bytes to the list laid out: %.3f ms (goal <= %.1f ms, %s); full "
        "rebuild %.3f ms, %.1fx the change\n"
        "  the event loop's turns in the %d ms after it, less the idle client's: the paint, bounded by the "
        "rows in sight, the line shown and painted: %.3f ms (among 500 "
        "members %.3f ms); after a full "
        "rebuild %.3f ms\n",
        change["change_ms"], kGoalMs, change["change_ms"] <= kGoalMs ? "met" : "missed", rebuild["change_ms"],
        rebuild["change_ms"] / change["change_ms"], kSettleMs, change["paint_ms"], small->second["paint_ms"],
        rebuild["paint_ms"]);
    std::printf(
        "  all the UI thread did for it, with the room's line for a join or a leave (%.3f ms of it) and the "
        "paint: mean %.3f ms, median %.3f ms, p90 %.3f ms (among 500 members mean %.3f ms)\n"
        "  a join alone, the room filling up: mean %.3f ms, median %.3f ms, p90 %.3f ms; read from the "
        "client's socket, as the program reads it: mean %.3f ms, median %.3f ms, p90 %.3f ms\n"
        "  painted on the \"%s\" platform%s\n"
        "  left out, which the real program pays: the room host's sound at each join or leave line (none "
        "is played here); the program's other windows and its pings; %s. The real program's figures for "
        "joins: tests/x11/withdesktop.sh bench/linkpartner.sh --sounds off -- --room-joins 200\n",
        change["line_ms"], change["turn_ms"], change["turn_median_ms"], change["turn_p90_ms"],
        small->second["turn_ms"], joined["turn_ms"], joined["turn_median_ms"], joined["turn_p90_ms"],
        fromSocket["turn_ms"], fromSocket["turn_median_ms"], fromSocket["turn_p90_ms"],
        platformName().c_str(),
        platformName() == "xcb" ? " (X, as the program paints)"
                                : " (no X server: the paint stays in the process)",
        platformName() == "xcb" ? "a window manager where the run has none (scripts/bench gives it one)"
                                : "the paint's way to the X server and the window manager (scripts/bench "
                                  "runs it on X with one)");
  }
  return 0;
}
