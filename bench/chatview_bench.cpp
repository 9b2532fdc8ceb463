// Chat lines into one view: 100,000 lines with the room trim active, the
// lines of each event-loop turn shown together, beside a bare
// QTextBrowser::append of the same lines. Reports lines per second and the
// cost per line of the last 1,000 lines against the first 1,000, which stays
// flat only when the page is bounded and trimmed in one cut. The bare view
// grows without end and each paint walks the whole page, so its cost per
// line climbs with the page: it runs 20,000 lines, not 100,000 (which take
// it over a quarter of an hour). Last, lines of smiley codes alone.
#include "rooms/chatline.h"
#include "rooms/windows/chatview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kEdge = 1000;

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

struct Costs {
  int lines = 0;
  double seconds = 0;
  double firstUs = 0;  // per line, the first kEdge lines
  double lastUs = 0;   // per line, the last kEdge lines
};

// Appends `count` lines, `turn` of them per event-loop turn. With `paint`
// each turn ends as the program's do, painting the view; without, only the
// lines' own cost counts (`endTurn` shows them).
template <typename Append, typename EndTurn>
Costs run(int turn, int count, bool paint, Append append, EndTurn endTurn) {
  const std::vector<QString> &lines = sampleLines();
  Costs costs;
  costs.lines = count;
  QElapsedTimer all;
  QElapsedTimer edge;
  all.start();
  for (int i = 0; i < count;) {
    if (i == 0 || i == count - kEdge) edge.start();
    for (int k = 0; k < turn && i < count; ++k, ++i) append(lines[static_cast<size_t>(i) % lines.size()]);
    if (paint)
      QCoreApplication::processEvents();  // the end of the turn: lines shown, view painted
    else
      endTurn();
    if (i == kEdge) costs.firstUs = edge.nsecsElapsed() / 1e3 / kEdge;
    if (i == count) costs.lastUs = edge.nsecsElapsed() / 1e3 / kEdge;
  }
  costs.seconds = all.nsecsElapsed() / 1e9;
  return costs;
}

void report(benchmark::State &state, const Costs &c) {
  state.counters["lines_per_s"] = c.lines / c.seconds;
  state.counters["first1k_us_per_line"] = c.firstUs;
  state.counters["last1k_us_per_line"] = c.lastUs;
  state.counters["last_over_first"] = c.lastUs / c.firstUs;
}

void BM_ChatView(benchmark::State &state) {
  for (auto _ : state) {
    ChatView view;
    view.resize(600, 400);
    view.show();
    view.showPage(BlankViewPage(0xFFEEDD));
    view.setTrimRule(ChatPage::TrimRule::room());
    const Costs costs = run(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0,
        [&view](const QString &l) { view.appendLine(l); }, [&view] { view.flush(); });
    report(state, costs);
  }
}

void BM_BareAppend(benchmark::State &state) {
  for (auto _ : state) {
    QTextBrowser view;
    view.resize(600, 400);
    view.show();
    // Qt needs the "#" that the chat markup leaves out; give it the lines it reads.
    const Costs costs = run(
        static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0,
        [&view](const QString &l) { view.append(WithHashedColours(l)); }, [] {});
    report(state, costs);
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

// Arguments: lines per event-loop turn, lines in all, whether each turn paints.
BENCHMARK(BM_ChatView)
    ->Args({1, 100000, 1})
    ->Args({50, 100000, 1})
    ->Args({50, 100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_BareAppend)
    ->Args({1, 20000, 1})
    ->Args({50, 20000, 1})
    ->Args({50, 20000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
BENCHMARK(BM_SmileyFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
