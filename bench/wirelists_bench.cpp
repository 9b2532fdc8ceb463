// Long lists from the server through the client as the program wires it:
// the dispatcher, the parser, the model and the window that shows it. Each
// case reports its cost per entry (per_entry), which must stay flat from
// a thousand entries to a hundred thousand.
#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatsearch.h"
#include "rooms/windows/chatroom.h"
#include "support/temphome.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Nothing leaves: the client is never connected.
struct NoSender : Sender {
  bool SendPacket(const OutMessage &) override { return true; }
};

// One member's client, its windows made and its messages wired.
struct Client {
  Client() {
    net = std::make_unique<ConnectionParts>(&session, &log, &settings, &secrets);
    windows = std::make_unique<WindowRegistry>(
        WindowRegistry::Services{&session, &settings, &log, nullptr, net->secrets(), &sender});
    windows->main();
    settings.LoadSettings();
    net->wire(*windows);
  }
  ~Client() {
    windows.reset();
    net.reset();
  }
  void dispatch(int type, int subtype, const QByteArray &payload) {
    net->dispatcher.DispatchServerPacket(type, subtype, payload);
  }

  TempHome home;
  ErrorLog log;
  Session session;
  MemorySecretStore secrets;
  NoSender sender;
  ChatSettings settings{&session, &log};
  std::unique_ptr<ConnectionParts> net;
  std::unique_ptr<WindowRegistry> windows;
};

// Every buddy in a group of its own: the most groups a roster can name.
QByteArray roster(int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i)
    out += "Group" + QByteArray::number(i) + ".Buddy" + QByteArray::number(i) + ':';
  return out;
}

// The login's batch: everyone of the roster online at once.
QByteArray presence(int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i)
    out += "+;Group" + QByteArray::number(i) + ".Buddy" + QByteArray::number(i) + ";False;True;False;6.1.0;:";
  return out;
}

QByteArray inbox(int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i)
    out += "Sender" + QByteArray::number(i % 500) + "\x01" + QByteArray::number(i % 12 + 1) + "/" +
           QByteArray::number(i % 28 + 1) + "/2004 - " + QByteArray::number(i % 12 + 1) + ":" +
           QByteArray::number(i % 60) + ":00 PM\x01line one<br>line two\x01Subject " + QByteArray::number(i) +
           '\x02';
  return out;
}

// The same mails as the server names them when it deleted them, the last
// listed first.
QByteArray pruned(int count) {
  QByteArray out;
  for (int i = count - 1; i >= 0; --i)
    out += "Sender" + QByteArray::number(i % 500) + "\x01" + QByteArray::number(i % 12 + 1) + "/" +
           QByteArray::number(i % 28 + 1) + "/2004 - " + QByteArray::number(i % 12 + 1) + ":" +
           QByteArray::number(i % 60) + ":00 PM\x01Subject " + QByteArray::number(i) + '\x02';
  return out;
}

// One untimed round first: a list of 100,000 entries is measured once, and
// its first round would mostly time the memory the process gets for it.
template <typename Work, typename Undo>
void warmUp(Work work, Undo undo) {
  work();
  undo();
}

// The time per entry, printed beside the time per message.
void perEntry(benchmark::State &state) {
  state.counters["per_entry"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 2/12 into a client whose main tree has none of its groups yet.
void BM_Roster(benchmark::State &state) {
  Client client;
  const QByteArray payload = roster(static_cast<int>(state.range(0)));
  const auto clear = [&] { client.windows->main()->ClearBuddyList(BuddyModel::Clear::Reset); };
  warmUp([&] { client.dispatch(2, 12, payload); }, clear);
  for (auto _ : state) {
    client.dispatch(2, 12, payload);
    state.PauseTiming();
    clear();
    state.ResumeTiming();
  }
  perEntry(state);
}

// 2/13 with every buddy of the loaded roster coming online.
void BM_PresenceBatch(benchmark::State &state) {
  Client client;
  const int count = static_cast<int>(state.range(0));
  const QByteArray list = roster(count);
  const QByteArray payload = presence(count);
  client.dispatch(2, 12, list);
  const auto clear = [&] { client.windows->main()->ClearBuddyList(BuddyModel::Clear::Empty); };
  warmUp([&] { client.dispatch(2, 13, payload); }, clear);
  for (auto _ : state) {
    client.dispatch(2, 13, payload);
    state.PauseTiming();
    clear();
    state.ResumeTiming();
  }
  perEntry(state);
}

// 1/11 into an empty inbox.
void BM_Inbox(benchmark::State &state) {
  Client client;
  const QByteArray payload = inbox(static_cast<int>(state.range(0)));
  const auto clear = [&] { client.windows->mail()->SetMailOnline(false); };
  warmUp([&] { client.dispatch(1, 11, payload); }, clear);
  for (auto _ : state) {
    client.dispatch(1, 11, payload);
    state.PauseTiming();
    clear();
    state.ResumeTiming();
  }
  perEntry(state);
}

// 1/11 again, every mail already listed: nothing is added.
void BM_InboxListedAgain(benchmark::State &state) {
  Client client;
  const QByteArray payload = inbox(static_cast<int>(state.range(0)));
  client.dispatch(1, 11, payload);
  for (auto _ : state) client.dispatch(1, 11, payload);
  perEntry(state);
}

// 1/15 deleting every mail of the inbox.
void BM_InboxPruned(benchmark::State &state) {
  Client client;
  const int count = static_cast<int>(state.range(0));
  const QByteArray list = inbox(count);
  const QByteArray payload = pruned(count);
  warmUp([&] { client.dispatch(1, 11, list); }, [&] { client.dispatch(1, 15, payload); });
  for (auto _ : state) {
    state.PauseTiming();
    client.dispatch(1, 11, list);
    state.ResumeTiming();
    client.dispatch(1, 15, payload);
  }
  perEntry(state);
}

QByteArray numbered(const QByteArray &head, int count, const QByteArray &tail, char separator) {
  QByteArray out;
  for (int i = 0; i < count; ++i) out += head + QByteArray::number(i) + tail + separator;
  return out;
}

// A list message that replaces what the window showed, sent again and again.
void replacing(benchmark::State &state, int type, int subtype, const QByteArray &payload,
               const std::function<void(Client &)> &setUp = {}) {
  Client client;
  if (setUp) setUp(client);
  client.dispatch(type, subtype, payload);
  for (auto _ : state) client.dispatch(type, subtype, payload);
  perEntry(state);
}

void BM_RoomList(benchmark::State &state) {
  replacing(state, 2, 2,
            numbered("3\x01Room", static_cast<int>(state.range(0)),
                     "\x01"
                     "False\x01topic\x01True",
                     '\x02'));
}

void BM_RoomUsers(benchmark::State &state) {
  replacing(state, 2, 5, "Lobby:" + numbered("@Member", static_cast<int>(state.range(0)), {}, ';'),
            [](Client &c) { c.windows->room()->OpenRoomTab(QStringLiteral("Lobby")); });
}

void BM_TableList(benchmark::State &state) {
  replacing(state, 7, 4,
            numbered("2\x01Table", static_cast<int>(state.range(0)),
                     "\x01"
                     "about\x01"
                     "False",
                     '\x02'));
}

// 6/1 adds to the rows of the search: the list is emptied between rounds.
void BM_SearchResults(benchmark::State &state) {
  Client client;
  const QByteArray payload = numbered("Member", static_cast<int>(state.range(0)),
                                      "\x01m@x.org\x01site\x01town\x01"
                                      "dsl\x01"
                                      "f\x01web\x01"
                                      "friend",
                                      '\x02');
  const auto clear = [&] { client.windows->search()->results()->clear(); };
  warmUp([&] { client.dispatch(6, 1, payload); }, clear);
  for (auto _ : state) {
    client.dispatch(6, 1, payload);
    state.PauseTiming();
    clear();
    state.ResumeTiming();
  }
  perEntry(state);
}

void sizes(benchmark::internal::Benchmark *b) {
  b->ArgNames({"entries"});
  for (int n : {1000, 10000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Roster)->Apply(sizes);
BENCHMARK(BM_PresenceBatch)->Apply(sizes);
BENCHMARK(BM_Inbox)->Apply(sizes);
BENCHMARK(BM_InboxListedAgain)->Apply(sizes);
BENCHMARK(BM_InboxPruned)->Apply(sizes);
BENCHMARK(BM_RoomList)->Apply(sizes);
BENCHMARK(BM_RoomUsers)->Apply(sizes);
BENCHMARK(BM_TableList)->Apply(sizes);
BENCHMARK(BM_SearchResults)->Apply(sizes);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("NOTIBAR_TRAY", "fake");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
