// Long lists from the server through the client's windows: the parser, the
// handler the dispatcher calls, the model and the window that shows it. A
// list longer than one message may carry (wire::kMaxListRecords) is read
// from as many messages as it takes and handed over as one. Each case
// reports its cost per entry (per_entry), which must stay flat from a
// thousand entries to a hundred thousand.
#include "app/windowregistry.h"
#include "connection/inbuddies.h"
#include "connection/inmail.h"
#include "connection/inpoker.h"
#include "connection/inrooms.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatsearch.h"
#include "poker/windows/gamelist.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatroom.h"
#include "support/wiredclient.h"

#include "windowsbench.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// One member's client, its windows made and its messages wired; it never
// connects.
struct Client : WiredClient {
  Client() : WiredClient(Sends::Nowhere) {}
  BuddyModel &buddies() { return windows->main()->buddies(); }
};

// `count` records, each followed by `separator`, in messages of at most as
// many records as one may carry; each message starts with `head`.
QList<QByteArray> messages(int count, const std::function<QByteArray(const QByteArray &)> &record,
                           char separator, const QByteArray &head = {}) {
  QList<QByteArray> out;
  for (int i = 0; i < count; ++i) {
    if (i % wire::kMaxListRecords == 0) out << head;
    out.last() += record(QByteArray::number(i)) + separator;
  }
  return out;
}

// The messages read as one list: the first message with the records of all.
template <typename Msg, typename List>
Msg readAll(const QList<QByteArray> &payloads, List Msg::*records) {
  Msg all = *Msg::parse(payloads.first()).value;
  for (qsizetype i = 1; i < payloads.size(); ++i) all.*records += (*Msg::parse(payloads[i]).value).*records;
  return all;
}

// Every buddy in a group of its own: the most groups a roster can name.
QList<QByteArray> roster(int count) {
  return messages(
      count, [](const QByteArray &i) { return "Group" + i + ".Buddy" + i; }, ':');
}

// The login's batch: everyone of the roster online at once.
QList<QByteArray> presence(int count) {
  return messages(
      count, [](const QByteArray &i) { return "+;Group" + i + ".Buddy" + i + ";False;True;False;6.1.0;"; },
      ':');
}

QByteArray dateOf(int i) {
  return QByteArray::number(i % 12 + 1) + "/" + QByteArray::number(i % 28 + 1) + "/2004 - " +
         QByteArray::number(i % 12 + 1) + ":" + QByteArray::number(i % 60) + ":00 PM";
}

QList<QByteArray> inbox(int count) {
  return messages(
      count,
      [](const QByteArray &i) {
        return "Sender" + QByteArray::number(i.toInt() % 500) + "\x01" + dateOf(i.toInt()) +
               "\x01line one<br>line two\x01Subject " + i;
      },
      '\x02');
}

// The same mails as the server names them when it deleted them, the last
// listed first.
QList<QByteArray> pruned(int count) {
  return messages(
      count,
      [count](const QByteArray &n) {
        const int i = count - 1 - n.toInt();
        return "Sender" + QByteArray::number(i % 500) + "\x01" + dateOf(i) + "\x01Subject " +
               QByteArray::number(i);
      },
      '\x02');
}

// One untimed round first: a list of 100,000 entries is measured once, and
// its first round would mostly time the memory the process gets for it.
template <typename Work, typename Undo>
void warmUp(Work work, Undo undo) {
  work();
  undo();
}

// The time per entry, printed beside the time per list.
void perEntry(benchmark::State &state) {
  state.counters["per_entry"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Timed: `work`; untimed after each round: `undo`.
void rounds(benchmark::State &state, const std::function<void()> &work, const std::function<void()> &undo) {
  warmUp(work, undo);
  for (auto _ : state) {
    work();
    state.PauseTiming();
    undo();
    state.ResumeTiming();
  }
  perEntry(state);
}

// 2/12 into a client whose main tree has none of its groups yet.
void BM_Roster(benchmark::State &state) {
  Client client;
  const QList<QByteArray> payloads = roster(static_cast<int>(state.range(0)));
  rounds(
      state, [&] { client.buddies().LoadBuddyList(readAll(payloads, &in::BuddyRoster::entries)); },
      [&] { client.windows->main()->ClearBuddyList(BuddyModel::Clear::Reset); });
}

// 2/13 with every buddy of the loaded roster coming online.
void BM_PresenceBatch(benchmark::State &state) {
  Client client;
  const int count = static_cast<int>(state.range(0));
  client.buddies().LoadBuddyList(readAll(roster(count), &in::BuddyRoster::entries));
  const QList<QByteArray> payloads = presence(count);
  rounds(
      state, [&] { client.buddies().ApplyStatus(readAll(payloads, &in::BuddyStatusChanged::records)); },
      [&] { client.windows->main()->ClearBuddyList(BuddyModel::Clear::Empty); });
}

// 1/11 into an empty inbox.
void BM_Inbox(benchmark::State &state) {
  Client client;
  const QList<QByteArray> payloads = inbox(static_cast<int>(state.range(0)));
  rounds(
      state, [&] { client.windows->mail()->AddMailRows(readAll(payloads, &in::MailInboxList::mails).mails); },
      [&] { client.windows->mail()->SetMailOnline(false); });
}

// 1/11 again, every mail already listed: nothing is added.
void BM_InboxListedAgain(benchmark::State &state) {
  Client client;
  const QList<QByteArray> payloads = inbox(static_cast<int>(state.range(0)));
  const auto list = [&] {
    client.windows->mail()->AddMailRows(readAll(payloads, &in::MailInboxList::mails).mails);
  };
  list();
  rounds(state, list, [] {});
}

// 1/15 deleting every mail of the inbox.
void BM_InboxPruned(benchmark::State &state) {
  Client client;
  const int count = static_cast<int>(state.range(0));
  const QList<QByteArray> listed = inbox(count);
  const QList<QByteArray> payloads = pruned(count);
  ChatMail *mail = client.windows->mail();
  mail->AddMailRows(readAll(listed, &in::MailInboxList::mails).mails);
  rounds(
      state, [&] { mail->RemoveDeletedMailRows(readAll(payloads, &in::MailInboxPruned::mails).mails); },
      [&] { mail->AddMailRows(readAll(listed, &in::MailInboxList::mails).mails); });
}

// Lists that replace what their window showed.
void BM_RoomList(benchmark::State &state) {
  Client client;
  const QList<QByteArray> payloads = messages(
      static_cast<int>(state.range(0)),
      [](const QByteArray &i) {
        return "3\x01Room" + i +
               "\x01"
               "False\x01topic\x01True";
      },
      '\x02');
  rounds(
      state, [&] { client.windows->roomList()->FillRoomList(readAll(payloads, &in::RoomListing::entries)); },
      [] {});
}

// The list changes at every call, as at a join or a leave: by turns the
// whole room, and the room without a member from its middle.
void BM_RoomUsers(benchmark::State &state) {
  Client client;
  client.windows->room()->OpenRoomTab(QStringLiteral("Lobby"));
  const int count = static_cast<int>(state.range(0));
  const auto member = [](const QByteArray &i) { return "@Member" + i; };
  const QList<QByteArray> whole = messages(count, member, ';', "Lobby:");
  const QList<QByteArray> oneLeft = messages(
      count, [&](const QByteArray &i) { return i.toInt() == count / 2 ? QByteArray() : member(i); }, ';',
      "Lobby:");
  bool left = false;
  rounds(
      state,
      [&] {
        left = !left;
        const in::RoomUsers users = readAll(left ? oneLeft : whole, &in::RoomUsers::names);
        client.windows->room()->SetRoomUsers(users.room, users.names);
      },
      [] {});
}

void BM_TableList(benchmark::State &state) {
  Client client;
  const QList<QByteArray> payloads = messages(
      static_cast<int>(state.range(0)),
      [](const QByteArray &i) {
        return "2\x01Table" + i +
               "\x01"
               "about\x01"
               "False";
      },
      '\x02');
  gameList *tables = client.windows->tableLobby()->tableList();
  rounds(
      state, [&] { tables->FillTableList(readAll(payloads, &in::TableListing::rows).rows); }, [] {});
}

// 6/1 adds to the rows of the search: the list is emptied between rounds.
void BM_SearchResults(benchmark::State &state) {
  Client client;
  const QList<QByteArray> payloads = messages(
      static_cast<int>(state.range(0)),
      [](const QByteArray &i) {
        return "Member" + i +
               "\x01m@x.org\x01site\x01town\x01"
               "dsl\x01"
               "f\x01web\x01"
               "friend";
      },
      '\x02');
  ChatSearch *search = client.windows->search();
  rounds(
      state, [&] { search->ShowSearchResults(readAll(payloads, &in::SearchResultList::members).members); },
      // A new search empties the list, as the member's next search does.
      [&] { search->Search(); });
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
  RunWindowBenchmarks(argc, argv);
  return 0;
}
