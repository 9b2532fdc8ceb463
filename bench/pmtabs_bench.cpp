// A message from a new nick opens a conversation tab in the private-message
// window on screen, beside N conversations already open; the tab is closed
// again (untimed) so every round meets the same N. The window touches only
// the new tab, but Qt lays out every tab of a strip once per tab added: the
// bare strip beside it, a tab bar on screen taking one tab with its picture,
// shows how much of the growth with N is that layout. That growth is why
// the window holds at most kMaxConversations: the N-th message of a burst
// from new nicks costs the same for any N.
#include "foundation/errorlog.h"
#include "foundation/windows/chaterror.h"
#include "privatemessages/pmrouting.h"
#include "privatemessages/pmtabs.h"
#include "privatemessages/windows/chatpm.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTabBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void message(ChatPM &pm, const QString &nick) {
  pm.HandleIncomingPM(nick, {IncomingPm::Kind::Message, QStringLiteral("hello there"), {}});
}

void BM_NewConversation(benchmark::State &state) {
  ChatPM pm(ChatPM::Services{});
  const int open = static_cast<int>(state.range(0));
  for (int i = 0; i < open; ++i) message(pm, QStringLiteral("Partner%1").arg(i));
  int next = 0;
  for (auto _ : state) {
    message(pm, QStringLiteral("Newcomer%1").arg(next++));
    state.PauseTiming();
    pm.tabBar()->setCurrentIndex(pm.tabs().count() - 1);
    pm.CloseCurrentTab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["tabs"] = pm.tabs().count();
}

// The N-th message of a burst from as many new nicks, in the window as the
// program makes it, beside the error log and its window: up to the bound
// each opens a tab (closed again, untimed, so every round meets the same
// N); past it each is one line in the error log.
void BM_NthMessageFromANewNick(benchmark::State &state) {
  ErrorLog log;
  ChatErrorPresenter logWindow(&log);
  ChatPM::Services services;
  services.errorLog = &log;
  ChatPM pm(services);
  const int n = static_cast<int>(state.range(0));
  for (int i = 1; i < n; ++i) message(pm, QStringLiteral("Sender%1").arg(i));
  int next = 0;
  for (auto _ : state) {
    const int tabs = pm.tabs().count();
    message(pm, QStringLiteral("Newcomer%1").arg(next++));
    if (pm.tabs().count() == tabs) continue;
    state.PauseTiming();
    pm.tabBar()->setCurrentIndex(pm.tabs().count() - 1);
    pm.CloseCurrentTab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["tabs"] = pm.tabs().count();
  state.counters["logged"] = log.count();
}

// A further line to a conversation that is open and marked unread already.
void BM_LineToAnOpenConversation(benchmark::State &state) {
  ChatPM pm(ChatPM::Services{});
  const int open = static_cast<int>(state.range(0));
  for (int i = 0; i < open; ++i) message(pm, QStringLiteral("Partner%1").arg(i));
  const QString partner = QStringLiteral("Partner%1").arg(open - 1);
  for (auto _ : state) message(pm, partner);
}

void BM_BareStripTab(benchmark::State &state) {
  QTabBar bar;
  bar.setExpanding(false);
  bar.setDrawBase(false);
  bar.resize(600, 30);
  bar.show();
  QPixmap picture(16, 16);
  picture.fill(Qt::blue);
  const QIcon icon(picture);
  const int open = static_cast<int>(state.range(0));
  for (int i = 0; i < open; ++i) bar.addTab(icon, QStringLiteral("Partner%1").arg(i));
  int next = 0;
  for (auto _ : state) {
    bar.addTab(icon, QStringLiteral("Newcomer%1").arg(next++));
    state.PauseTiming();
    bar.removeTab(bar.count() - 1);
    state.ResumeTiming();
  }
}

// Up to the most conversations beside which one more may open.
BENCHMARK(BM_NewConversation)
    ->ArgName("open")
    ->Arg(10)
    ->Arg(50)
    ->Arg(kMaxConversations - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStripTab)
    ->ArgName("open")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NthMessageFromANewNick)
    ->ArgName("n")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineToAnOpenConversation)
    ->ArgName("open")
    ->Arg(10)
    ->Arg(kMaxConversations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window reads and writes its placement: keep them out of the user's.
  QTemporaryDir home;
  qputenv("TAVEMO_HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
