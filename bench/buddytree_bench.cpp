// The buddy tree's 8-second refresh over a list of 2,000 buddies: with
// nothing to do, settling newcomers, and removing one buddy who went
// offline; in the model alone and through the main window's tree. Also the
// batch of presence that arrives at login.
#include "connection/inbuddies.h"
#include "mainwindow/buddymodel.h"
#include "mainwindow/windows/chatmain.h"

#include "windowsbench.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kGroups = 20;

QByteArray nickOf(int i) {
  return "buddy" + QByteArray::number(i);
}

QByteArray groupOf(int i) {
  return "group" + QByteArray::number(i % kGroups);
}

QByteArray record(char code, int i) {
  return code + (";" + groupOf(i) + "." + nickOf(i) + ";False;False;False;6.1.0;");
}

in::BuddyStatusChanged parsed(const QByteArray &payload) {
  return *in::BuddyStatusChanged::parse(payload).value;
}

// The roster and one quiet batch with every buddy online.
void fill(BuddyModel &model, int count) {
  QByteArray roster;
  QByteArray batch;
  for (int i = 0; i < count; ++i) {
    roster += groupOf(i) + "." + nickOf(i) + ":";
    batch += record('+', i) + ":";
  }
  model.LoadBuddyList(*in::BuddyRoster::parse(roster).value);
  model.ApplyStatus(parsed(batch));
}

// Either the model alone or the main window that shows it.
struct Tree {
  explicit Tree(bool withView) {
    if (withView) {
      window = std::make_unique<ChatMain>();
      model = &window->buddies();
    } else {
      own = std::make_unique<BuddyModel>();
      model = own.get();
    }
  }
  std::unique_ptr<ChatMain> window;
  std::unique_ptr<BuddyModel> own;
  BuddyModel *model = nullptr;
};

void BM_RefreshSettled(benchmark::State &state) {
  Tree tree(state.range(1) != 0);
  fill(*tree.model, static_cast<int>(state.range(0)));
  for (auto _ : state) tree.model->Refresh();
}

// Ten buddies came online live since the last tick; they settle.
void BM_RefreshSettlesNewcomers(benchmark::State &state) {
  Tree tree(state.range(1) != 0);
  const int count = static_cast<int>(state.range(0));
  fill(*tree.model, count);
  QList<in::BuddyStatusChanged> live;
  for (int i = 0; i < 10; ++i) live.append(parsed(record('+', count - 1 - i * 97)));
  for (auto _ : state) {
    for (const auto &m : live) tree.model->ApplyStatus(m);
    tree.model->Refresh();
  }
}

// The last buddy of the list went offline: the tick walks to it and removes
// it; it comes back online for the next round.
void BM_RefreshRemovesAnOfflineBuddy(benchmark::State &state) {
  Tree tree(state.range(1) != 0);
  const int count = static_cast<int>(state.range(0));
  fill(*tree.model, count);
  const in::BuddyStatusChanged offline = parsed(record('-', count - 1));
  const in::BuddyStatusChanged online = parsed(record('+', count - 1) + ":");
  for (auto _ : state) {
    tree.model->ApplyStatus(offline);
    tree.model->Refresh();
    tree.model->ApplyStatus(online);
  }
}

// The login: the roster and the batch of everyone online, into a fresh tree.
void BM_LoginBatch(benchmark::State &state) {
  for (auto _ : state) {
    Tree tree(state.range(1) != 0);
    fill(*tree.model, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(tree.model->buddyCount());
  }
}

// {buddies, with the main window's tree}
void shapes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"buddies", "view"});
  for (int view : {0, 1}) b->Args({2000, view});
}

BENCHMARK(BM_RefreshSettled)->Apply(shapes);
BENCHMARK(BM_RefreshSettlesNewcomers)->Apply(shapes);
BENCHMARK(BM_RefreshRemovesAnOfflineBuddy)->Apply(shapes);
BENCHMARK(BM_LoginBatch)->Apply(shapes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  RunWindowBenchmarks(argc, argv);
  return 0;
}
