// Chat lines into one view: 100,000 lines with the room trim active, at 1
// and at 50 lines per event-loop turn, each turn ending as the program's do
// (lines shown, view painted), beside the yardstick measured in the same run:
// a bare QTextBrowser::append of one short plain line per call, painted as it
// goes. Reports lines per second, the ratio to the yardstick, and the cost
// per line of the last 10,000 lines against lines 10,001 to 20,000 (the page
// long full), which stays flat only when the page is bounded and its cut
// costs nothing per line kept; the
// resident memory a painted run adds after its first 10,000 lines stays near
// zero when the page is bounded. Last, lines of smiley codes alone.
#include "rooms/chatline.h"
#include "rooms/windows/chatview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kEdge = 10000;
constexpr int kSettled = 10000;  // lines after which the page is long full
constexpr int kYardstickLines = 10000;

// A room's talk: time stamps, nicks, now and then a link word or a smiley.
const std::vector<QString> &sampleLines() {
  static const std::vector<QString> lines = [] {
    const QStringList nicks = {"Ann", "Bob", "Carla", "Dmitri", "Eve"};
    const QStringList texts = {
        "hi all, how is everybody doing tonight?",
        "did you see the match yesterday? what a finish",
        "check www.example.com/news for the details",
        "lol ;12 that is the best thing I read all day",
        "<b>brb</b>, coffee",
        "anyone up for a game of cards later on?",
        "the server was slow this morning :-(",
        "http://example.org/a/long/path?with=query&amp;and=more",
        "yes",
        "no way, really? tell me more about it",
    };
    std::vector<QString> out;
    const ChatLineSettings settings;
    for (int i = 0; i < 100; ++i)
      out.push_back(RoomLine(nicks[i % nicks.size()] + u':', texts[i % texts.size()],
                             {0xFF8080, 0xFF0000, false, 2}, settings, QTime(21, i % 60, i % 60)));
    return out;
  }();
  return lines;
}

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

struct Costs {
  int lines = 0;
  double seconds = 0;
  double earlyUs = 0;  // per line, the kEdge lines after the first kSettled
  double lastUs = 0;   // per line, the last kEdge lines
  double addedMiB = 0;  // resident memory added after the first kSettled lines
};

// Appends `count` lines, `turn` of them per event-loop turn. With `paint`
// each turn ends as the program's do, painting the view; without, only the
// lines' own cost counts (`endTurn` shows them). `finish` shows and paints
// whatever is still waiting at the end of each timed window, so every line
// is on screen in the time measured.
template <typename Append, typename EndTurn, typename Finish>
Costs run(int turn, int count, bool paint, Append append, EndTurn endTurn, Finish finish) {
  const std::vector<QString> &lines = sampleLines();
  Costs costs;
  costs.lines = count;
  double settledMiB = 0;
  QElapsedTimer all;
  QElapsedTimer edge;
  all.start();
  for (int i = 0; i < count;) {
    if (i == kSettled || i == count - kEdge) edge.start();
    for (int k = 0; k < turn && i < count; ++k, ++i) append(lines[static_cast<size_t>(i) % lines.size()]);
    if (paint)
      QCoreApplication::processEvents();  // the end of the turn: lines shown, view painted
    else
      endTurn();
    // Both windows timed end with their lines on screen.
    if (i == kSettled + kEdge || i == count) finish();
    if (i == kSettled + kEdge) costs.earlyUs = edge.nsecsElapsed() / 1e3 / kEdge;
    if (i == count) costs.lastUs = edge.nsecsElapsed() / 1e3 / kEdge;
    if (i == kSettled) settledMiB = residentMiB();
  }
  costs.seconds = all.nsecsElapsed() / 1e9;
  costs.addedMiB = residentMiB() - settledMiB;
  return costs;
}

void report(benchmark::State &state, const Costs &c) {
  state.counters["lines_per_s"] = c.lines / c.seconds;
  state.counters["early10k_us_per_line"] = c.earlyUs;
  state.counters["last10k_us_per_line"] = c.lastUs;
  state.counters["last_over_early"] = c.lastUs / c.earlyUs;
}

// The yardstick: a bare view, one short plain line per append, each painted.
double measureYardstick() {
  const QStringList lines = {
      QStringLiteral("Ann: hi all, how is everybody doing tonight?"),
      QStringLiteral("Bob: did you see the match yesterday?"),
      QStringLiteral("Carla: anyone up for a game of cards later on?"),
      QStringLiteral("Dmitri: yes"),
  };
  QTextBrowser view;
  view.resize(600, 400);
  view.show();
  QElapsedTimer all;
  all.start();
  for (int i = 0; i < kYardstickLines; ++i) {
    view.append(lines[i % lines.size()]);
    QCoreApplication::processEvents();
  }
  return kYardstickLines / (all.nsecsElapsed() / 1e9);
}

double yardstick() {
  static const double linesPerSecond = measureYardstick();
  return linesPerSecond;
}

// Lines per second of each painted chat-view run, by lines per turn, for the
// summary printed after the runs.
std::map<int, double> &paintedRates() {
  static std::map<int, double> rates;
  return rates;
}

void BM_Yardstick(benchmark::State &state) {
  for (auto _ : state) state.counters["lines_per_s"] = yardstick();
}

void BM_ChatView(benchmark::State &state) {
  const int turn = static_cast<int>(state.range(0));
  const bool paint = state.range(2) != 0;
  if (paint) yardstick();  // measured before, not inside, the first run timed
  for (auto _ : state) {
    ChatView view;
    view.resize(600, 400);
    view.show();
    view.showPage(BlankViewPage(0xFFEEDD));
    view.setTrimRule(ChatPage::TrimRule::room());
    const Costs costs = run(
        turn, static_cast<int>(state.range(1)), paint, [&view](const QString &l) { view.appendLine(l); },
        [&view] { view.flush(); },
        [&view, paint] {
          view.flush();
          if (paint) view.repaint();
        });
    report(state, costs);
    state.counters["added_MiB"] = costs.addedMiB;
    state.counters["resident_MiB"] = residentMiB();
    state.counters["blocks_at_end"] = view.document()->blockCount();
    if (paint) {
      state.counters["x_yardstick"] = costs.lines / costs.seconds / yardstick();
      paintedRates()[turn] = costs.lines / costs.seconds;
    }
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
    constexpr int kLines = 100;
    for (int i = 0; i < kLines; ++i) {
      view.appendLine(RoomLine(QStringLiteral("Eve:"), flood, {0xFF8080, 0xFF0000, false, 2}, settings,
                               QTime(21, 0, i % 60)));
      QCoreApplication::processEvents();
    }
    state.counters["ms_per_line"] = all.nsecsElapsed() / 1e6 / kLines;
    state.counters["line_share_of_page"] =
        double(view.page().lines().back().size()) / double(ChatPage::TrimRule::room().keep);
  }
}

BENCHMARK(BM_Yardstick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// Arguments: lines per event-loop turn, lines in all, whether each turn paints.
BENCHMARK(BM_ChatView)
    ->Args({1, 100000, 1})
    ->Args({50, 100000, 1})
    ->Args({1, 100000, 0})
    ->Args({50, 100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_SmileyFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The smiley pictures' paths are in the lines: the same folder for every
  // run, whatever the program's name, so every run shows the same lines.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/chatview-bench-XXXXXX"));
  qputenv("TAVEMO_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto &[turn, rate] : paintedRates())
    std::printf("chat view, %d line(s) per turn: %.0f lines/s = %.2fx the yardstick (bare append, %.0f lines/s)\n",
                turn, rate, rate / yardstick(), yardstick());
  return 0;
}
