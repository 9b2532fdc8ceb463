// A member's profile shown in its window as the program shows it: the page
// replaced, laid out and painted. A page of colours is the yardstick; tables
// nested 14 to 20 deep, two hundred faces no machine has, and faces and
// sizes in style attributes, each about as long, should cost about what it
// costs. The CPU column is the UI thread's own processor time.
//
// Then every costly shape a page within the rules can take, at three widths,
// shown and then resized by 20 px: each row measures, in the same window and
// at the same width, a page of colours of the same size beside it
// (colours_ms, colours_MB), the shape's peak growth of the process while it
// is shown (MB, the resident size as ps shows it), and its share of what it
// may cost: 3 times the colours page + 50 ms (of_ms, within at 1 or less)
// and the colours page's growth + 20 MB (of_MB).
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/fontfaces.h"
#include "foundation/session.h"
#include "foundation/windows/safebrowser.h"
#include "mainwindow/windows/chatprofile.h"
#include "support/costlypages.h"

#include "windowsbench.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <functional>

namespace {

QString colours() {
  QString page;
  for (int i = 0; i < 200; ++i)
    page += QStringLiteral("<font color='#%1'>c</font>").arg(i * 83 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
  return page;
}

QString tables(int depth) {
  QString page;
  for (int i = 0; i < depth; ++i) page += QStringLiteral("<table border=1 cellpadding=2><tr><td>");
  page += QStringLiteral("deep");
  for (int i = 0; i < depth; ++i) page += QStringLiteral("</td></tr></table>");
  return page;
}

// Faces Qt has not met yet at each showing, as ten members' pages would be.
int g_round = 0;

QString madeUpFaces() {
  QString page;
  ++g_round;
  for (int i = 0; i < 200; ++i)
    page += QStringLiteral("<font face='Madeup%1x%2'>f</font>").arg(g_round).arg(i);
  return page;
}

QString styledFaces() {
  QString page;
  ++g_round;
  for (int i = 0; i < 200; ++i)
    page += QStringLiteral("<span style='font-family: Madeup%1x%2; font-size: %3px'>f</span>")
                .arg(g_round)
                .arg(i)
                .arg(8 + i % 40);
  return page;
}

void show(benchmark::State &state, const std::function<QString()> &pageOf) {
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  Session session;
  ErrorLog log;
  ChatSettings settings(&session, &log);
  ChatProfile window(QStringLiteral("Mallory"), ChatProfile::Start::Viewer, &settings);
  window.resize(520, 480);
  window.show();
  qsizetype bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString page = pageOf();
    bytes = page.size();
    state.ResumeTiming();
    window.ShowProfile(page);
    benchmark::DoNotOptimize(window.view()->document()->documentLayout()->documentSize());
    benchmark::DoNotOptimize(window.view()->viewport()->grab());
  }
  state.counters["bytes"] = double(bytes);
}

void BM_ProfileOfColours(benchmark::State &state) {
  show(state, colours);
}
void BM_ProfileOfNestedTables(benchmark::State &state) {
  show(state, [depth = static_cast<int>(state.range(0))] { return tables(depth); });
}
void BM_ProfileOfMadeUpFaces(benchmark::State &state) {
  show(state, madeUpFaces);
}
void BM_ProfileOfStyledFaces(benchmark::State &state) {
  show(state, styledFaces);
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The process's resident size as ps shows it, and its peak since the last
// reset, in MB.
double statusMb(const char *key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

void resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

enum class Step { Show, Resize };

// One window for a run of showings at one width.
class Viewer {
 public:
  explicit Viewer(int width) : m_width(width) {
    qputenv("TAVEMO_HOME", m_home.path().toUtf8());
    m_window.resize(width, 480);
    m_window.show();
  }

  // The UI thread's processor time for one step and the peak growth of the
  // process meanwhile.
  struct Cost {
    double ms;
    double mb;
  };
  Cost show(const QString &page) {
    return measured([&] { m_window.ShowProfile(page); });
  }
  // The page shown, a resize by 20 px (narrower and back in turns).
  Cost resize() {
    m_narrower = !m_narrower;
    return measured([&] { m_window.resize(m_width - (m_narrower ? 20 : 0), 480); });
  }

 private:
  template <typename F>
  Cost measured(F step) {
    resetPeak();
    const double before = statusMb("VmRSS:");
    const double start = threadCpuMs();
    step();
    benchmark::DoNotOptimize(m_window.view()->document()->documentLayout()->documentSize());
    benchmark::DoNotOptimize(m_window.view()->viewport()->grab());
    const double ms = threadCpuMs() - start;
    return {ms, std::max(0.0, statusMb("VmHWM:") - before)};
  }

  QTemporaryDir m_home;
  Session m_session;
  ErrorLog m_log;
  ChatSettings m_settings{&m_session, &m_log};
  ChatProfile m_window{QStringLiteral("Mallory"), ChatProfile::Start::Viewer, &m_settings};
  int m_width;
  bool m_narrower = false;
};

Viewer::Cost median(std::vector<Viewer::Cost> costs) {
  const auto middle = [&](auto field) {
    std::vector<double> v;
    for (const Viewer::Cost &c : costs) v.push_back(c.*field);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  return {middle(&Viewer::Cost::ms), middle(&Viewer::Cost::mb)};
}

void shape(benchmark::State &state, const QString &page, int width, Step step) {
  Viewer viewer(width);
  // The yardstick first, in the same window at the same width.
  const QString yardstick = costlypages::Colours(costlypages::SizeOf(page));
  std::vector<Viewer::Cost> colours;
  for (int i = 0; i < 5; ++i) {
    const Viewer::Cost shown = viewer.show(yardstick);
    colours.push_back(step == Step::Show ? shown : viewer.resize());
  }
  const Viewer::Cost yard = median(colours);

  if (step == Step::Resize) viewer.show(page);
  double mostMb = 0;
  double allMs = 0;
  for (auto _ : state) {
    const Viewer::Cost cost = step == Step::Show ? viewer.show(page) : viewer.resize();
    state.SetIterationTime(cost.ms / 1e3);
    allMs += cost.ms;
    mostMb = std::max(mostMb, cost.mb);
  }
  state.counters["KB"] = double(costlypages::SizeOf(page)) / 1000;
  state.counters["colours_ms"] = yard.ms;
  state.counters["MB"] = mostMb;
  state.counters["colours_MB"] = yard.mb;
  state.counters["of_ms"] = allMs / double(state.iterations()) / (3 * yard.ms + 50);
  state.counters["of_MB"] = mostMb / (yard.mb + 20);
}

void registerShapes() {
  for (const costlypages::Shape &s : costlypages::Shapes()) {
    for (const int width : {300, 520, 1200}) {
      for (const Step step : {Step::Show, Step::Resize}) {
        const std::string name = std::string("BM_Profile/") + s.name + "/" + std::to_string(width) + "px/" +
                                 (step == Step::Show ? "show" : "resize");
        benchmark::RegisterBenchmark(
            name.c_str(),
            [page = s.page, width, step](benchmark::State &state) { shape(state, page, width, step); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
      }
    }
  }
}

}  // namespace

BENCHMARK(BM_ProfileOfColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfNestedTables)->Arg(14)->Arg(16)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfMadeUpFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfStyledFaces)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // As the program does at its start.
  fontfaces::SetMachineFamilies([] { return QFontDatabase::families(); });
  registerShapes();
  RunWindowBenchmarks(argc, argv);
}
