// A member's profile shown in its window as the program shows it: the page
// replaced, laid out and painted. A page of colours is the yardstick; tables
// nested 14 to 20 deep, two hundred faces no machine has, and faces and
// sizes in style attributes, each about as long, should cost about what it
// costs. The CPU column is the UI thread's own processor time.
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/fontfaces.h"
#include "foundation/session.h"
#include "foundation/windows/safebrowser.h"
#include "mainwindow/windows/chatprofile.h"

#include "windowsbench.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QTemporaryDir>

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

}  // namespace

BENCHMARK(BM_ProfileOfColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfNestedTables)->Arg(14)->Arg(16)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfMadeUpFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfStyledFaces)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // As the program does at its start.
  fontfaces::SetMachineFamilies([] { return QFontDatabase::families(); });
  RunWindowBenchmarks(argc, argv);
}
