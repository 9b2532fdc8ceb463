// A busy room of 5,000 members in the room window the program makes: every
// join, leave or change of rank brings the whole list again (2/5), and the
// client takes the frame's bytes as it does from the socket (the frame
// splitter, the dispatcher, the parser, the handler) and brings its user
// list up to date; the event loop then lays the list out and paints it, as
// the next turn of the program does. The yardstick is the full rebuild of
// the same list from the same bytes (parsed, cleared and every row made
// again, as the window once did at every change). After the table the cost
// per change is printed beside the goal and the yardstick.
#include "connection/framesplitter.h"
#include "connection/inrooms.h"
#include "connection/serverpacket.h"
#include "foundation/utilities.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/roompictures.h"
#include "support/wiredclient.h"

#include "windowsbench.h"

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

constexpr double kGoalMs = 1.0;
const QString kRoom = QStringLiteral("Lobby");

// One member's client, its windows made and its messages wired, its room
// window on screen with one room; it never connects.
struct Client : WiredClient {
  Client() : WiredClient(Sends::Nowhere), room(windows->room()) {
    room->OpenRoomTab(kRoom);
    room->resize(900, 700);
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

  ChatRoom *room;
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
  void join() { m_names.append(nameOf(m_next++)); }
  void leave() { m_names.removeAt(m_random.bounded(static_cast<int>(m_names.size()))); }
  void promote() {
    QString &name = m_names[m_random.bounded(static_cast<int>(m_names.size()))];
    name = name.startsWith(u'@') ? StripNickMarks(name) : u'@' + name;
  }
  // One change of a churning room: joins and leaves by turns, now and then
  // a change of rank.
  void step(int turn) {
    if (turn % 5 == 4)
      promote();
    else if (turn % 2 == 0)
      join();
    else
      leave();
  }
  // The list as the server sends it: the frame's bytes.
  QByteArray frame() const {
    QByteArray payload = kRoom.toLatin1() + ':';
    for (const QString &name : m_names) payload += name.toLatin1() + ';';
    return *BuildServerPacket(payload, in::RoomUsers::kType, in::RoomUsers::kSubtype);
  }

 private:
  static QString nameOf(int i) {
    const QString nick = QStringLiteral("Member%1").arg(i);
    return i % 10 == 0 ? u'@' + nick : nick;
  }
  QStringList m_names;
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

// Each change of the crowd, its frame made untimed, is handed to the
// client; the UI thread's processor time is counted apart for taking the
// frame in (split off, parsed, handled: the window's list brought up to
// date), for the list laying its rows out (which it otherwise does at the
// start of the next event-loop turn) and for the rest of that turn, mostly
// the paint of the rows in sight.
template <typename Show, typename List>
void churn(benchmark::State &state, Show show, List listOf) {
  Client client;
  Crowd crowd(static_cast<int>(state.range(0)));
  show(client, crowd.frame());
  QCoreApplication::processEvents();
  double call = 0;
  double layout = 0;
  double paint = 0;
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    crowd.step(turn++);
    const QByteArray bytes = crowd.frame();
    state.ResumeTiming();
    const double t0 = threadMs();
    show(client, bytes);
    const double t1 = threadMs();
    // Asking where a row is makes the list lay out its rows now.
    listOf(client)->visualRect(listOf(client)->model()->index(0, 0));
    const double t2 = threadMs();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double t3 = threadMs();
    call += t1 - t0;
    layout += t2 - t1;
    paint += t3 - t2;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["call_ms"] = call / n;
  state.counters["layout_ms"] = layout / n;
  state.counters["paint_ms"] = paint / n;
  state.counters["change_ms"] = (call + layout) / n;
  state.counters["rows"] = static_cast<double>(listOf(client)->model()->rowCount());
}

// The program's way: the frame through the dispatcher to the room window.
void BM_ChangeShown(benchmark::State &state) {
  churn(
      state,
      [](Client &c, const QByteArray &bytes) {
        const FrameSplitter::Frame frame = c.take(bytes);
        c.net->dispatcher.DispatchServerPacket(frame.type(), frame.subtype(), frame.payload());
      },
      [](Client &c) { return c.list(); });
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
BENCHMARK(BM_ChangeShown)->Apply(members)->Arg(500);
BENCHMARK(BM_FullRebuild)->Apply(members);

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
  const auto shown = reporter.costs.find("BM_ChangeShown/members:5000");
  const auto small = reporter.costs.find("BM_ChangeShown/members:500");
  const auto rebuilt = reporter.costs.find("BM_FullRebuild/members:5000");
  if (shown != reporter.costs.end() && rebuilt != reporter.costs.end() && small != reporter.costs.end()) {
    auto &change = shown->second;
    auto &rebuild = rebuilt->second;
    std::printf(
        "\nA join, leave or change of rank among 5,000 members, UI thread's processor time:\n"
        "  the change, from the frame's bytes to the list laid out: %.3f ms (goal <= %.1f ms, %s); full "
        "rebuild %.3f ms, %.1fx the change\n"
        "  the paint of the turn after it, bounded by the rows in sight: %.3f ms (among 500 members "
        "%.3f ms); after a full rebuild %.3f ms\n",
        change["change_ms"], kGoalMs, change["change_ms"] <= kGoalMs ? "met" : "missed", rebuild["change_ms"],
        rebuild["change_ms"] / change["change_ms"], change["paint_ms"], small->second["paint_ms"],
        rebuild["paint_ms"]);
  }
  return 0;
}
