// The user list of the room window the program makes, fed the server's
// lists through the dispatcher as the program wires it. Each list updates
// only the rows that changed; what the member sees must be what the list
// showed when every list cleared it and made every row again: the rows,
// their pictures, the member's selection and his scroll position.

#include "app/roomhandlers.h"
#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/inrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/cp1252.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/utilities.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/roompictures.h"
#include "support/temphome.h"
#include "support/ui/registryrig.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a row shows, cell by cell: the picture (by level) and the text.
QString rowOf(const QModelIndex &row) {
  QStringList cells;
  for (int column = 0; column < 3; ++column) {
    const QModelIndex cell = row.siblingAtColumn(column);
    const QIcon icon = cell.data(Qt::DecorationRole).value<QIcon>();
    QString picture = QStringLiteral("-");
    for (int level = 1; level <= 5; ++level)
      if (!icon.isNull() && icon.cacheKey() == roompictures::level(level).cacheKey())
        picture = QStringLiteral("level%1").arg(level);
    if (!icon.isNull() && picture == u'-') picture = QStringLiteral("other");
    cells << picture + u':' + cell.data().toString();
  }
  cells << QString::number(row.flags().toInt());
  return cells.join(u' ');
}

QString nickOf(const QModelIndex &row) {
  return row.siblingAtColumn(1).data().toString();
}

// All the member sees of a list.
struct Seen {
  QStringList rows;
  QStringList header;  // clickable, then each column's caption and width
  int scroll = 0;
  int scrollMaximum = 0;
  QString top;  // the row at the top of the view
  int rowHeight = 0;
  QString current;
  QStringList selected;
  bool operator==(const Seen &) const = default;
};

Seen seenIn(QTreeView *list) {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  Seen seen;
  const QAbstractItemModel *rows = list->model();
  for (int i = 0; i < rows->rowCount(); ++i) seen.rows << rowOf(rows->index(i, 0));
  seen.header = {QString::number(list->header()->sectionsClickable())};
  for (int column = 0; column < rows->columnCount(); ++column)
    seen.header << rows->headerData(column, Qt::Horizontal).toString() + u'/' +
                       QString::number(list->header()->sectionSize(column));
  seen.scroll = list->verticalScrollBar()->value();
  seen.scrollMaximum = list->verticalScrollBar()->maximum();
  if (const QModelIndex top = list->indexAt({2, 2}); top.isValid()) {
    seen.top = nickOf(top);
    seen.rowHeight = list->visualRect(top).height();
  }
  seen.current = list->currentIndex().isValid() ? nickOf(list->currentIndex()) : QStringLiteral("(none)");
  for (const QModelIndex &row : list->selectionModel()->selectedRows()) seen.selected << nickOf(row);
  return seen;
}

void PrintTo(const Seen &s, std::ostream *out) {
  *out << "header " << s.header.join(u',').toStdString() << " scroll " << s.scroll << "/" << s.scrollMaximum
       << " top " << s.top.toStdString() << " height " << s.rowHeight << " current "
       << s.current.toStdString() << " selected " << s.selected.join(u',').toStdString() << " rows ("
       << s.rows.size() << "):\n  " << s.rows.join(QStringLiteral("\n  ")).toStdString();
}

class RoomUserList : public ::testing::Test, public RegistryRig {
 protected:
  RoomUserList() {
    qputenv("NOTIBAR_TRAY", "fake");
    handlers.registerWith(dispatcher);
    receive(2, 4, "Lobby");
    room = windows.loadedRoom();
    room->resize(700, 420);
    // The list as the window once filled it: cleared, and each row made
    // again, on a list of the same make and size.
    QTreeView *shown = list();
    fresh.setRootIsDecorated(false);
    fresh.setColumnCount(3);
    fresh.setHeaderLabels({QString(), QStringLiteral("Nick"), QStringLiteral("Level")});
    fresh.header()->setStretchLastSection(false);
    fresh.header()->setSectionResizeMode(1, QHeaderView::Stretch);
    fresh.setColumnWidth(0, 24);
    fresh.setColumnWidth(2, 40);
    fresh.setFixedSize(shown->size());
    fresh.show();
    // Every step of every change leaves the rows as the view was told: the
    // count, and the rows beside the ones that came or went.
    modelFaults().clear();
    previousHandler = qInstallMessageHandler(&RoomUserList::noteModelFault);
    const QAbstractItemModel *rows = list()->model();
    told = rows->rowCount();
    const auto check = [this, rows](const char *signal) {
      if (rows->rowCount() != told)
        modelFaults()
            << QStringLiteral("%1 rows after %2, told %3").arg(rows->rowCount()).arg(signal).arg(told);
    };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &fresh,
                     [this, check](auto, int first, int last) {
                       told += last - first + 1;
                       check("an insert");
                     });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, &fresh,
                     [this, check](auto, int first, int last) {
                       told -= last - first + 1;
                       check("a removal");
                     });
    QObject::connect(rows, &QAbstractItemModel::dataChanged, &fresh, [check] { check("a change"); });
    QObject::connect(rows, &QAbstractItemModel::modelReset, &fresh,
                     [this, rows] { told = rows->rowCount(); });
    checker = std::make_unique<QAbstractItemModelTester>(
        list()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  ~RoomUserList() override {
    checker.reset();
    qInstallMessageHandler(previousHandler);
    EXPECT_EQ(modelFaults().join(u'\n').toStdString(), "");
    qunsetenv("NOTIBAR_TRAY");
  }

  static QStringList &modelFaults() {
    static QStringList faults;
    return faults;
  }
  static void noteModelFault(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtDebugMsg && context.category && QByteArrayView(context.category) == "qt.modeltest")
      modelFaults() << text;
  }

  void receive(int type, int subtype, const QByteArray &payload) {
    dispatcher.DispatchServerPacket(type, subtype, payload);
  }
  QTreeView *list() const { return room->userList(room->selectedRoomIndex()); }

  // The list of names to both lists: the room's through the dispatcher, the
  // fresh one filled again from the same names.
  void both(const QStringList &names) {
    QByteArray payload = "Lobby:";
    for (const QString &name : names) payload += cp1252::toWire(name) + ';';
    receive(2, 5, payload);
    fresh.clear();
    const in::RoomUsers parsed = *in::RoomUsers::parse(payload).value;
    for (const QString &name : parsed.names) {
      const int level = in::RoomUsers::levelOf(name);
      auto *row = new QTreeWidgetItem(&fresh);
      row->setIcon(0, roompictures::level(level));
      row->setText(1, StripNickMarks(name));
      row->setText(2, QString::number(level));
    }
  }
  // The member scrolls to `scroll` and clicks row `row` of both lists.
  void member(int scroll, int row) {
    seenIn(list());
    seenIn(&fresh);
    for (QTreeView *l : {list(), static_cast<QTreeView *>(&fresh)}) {
      l->verticalScrollBar()->setValue(scroll);
      if (row < l->model()->rowCount()) l->setCurrentIndex(l->model()->index(row, 0));
    }
  }

  Dispatcher dispatcher{&log};
  RoomHandlers handlers{RoomHandlers::Parts{&session, &settings, &windows}};
  ChatRoom *room = nullptr;
  QTreeWidget fresh;
  QtMessageHandler previousHandler = nullptr;
  int told = 0;  // the rows of the room's list as its signals told them
  std::unique_ptr<QAbstractItemModelTester> checker;
};

}  // namespace

// Joins and user lists past what the window holds: a room more is not
// opened and the users past the bound are not listed, each message one
// error-log entry, while the rooms open go on.
TEST_F(RoomUserList, RoomsAndUsersPastTheWindowsBoundsAreLeftOutWithOneEntryEach) {
  const auto users = [](const QByteArray &room, int count) {
    QByteArray payload = room + ':';
    for (int i = 0; i < count; ++i) payload += room + QByteArray::number(i) + ';';
    return payload;
  };
  const int logged = log.count();
  for (int i = 1; i < RoomTabs::kMostRooms; ++i) receive(2, 4, "Room" + QByteArray::number(i));
  EXPECT_EQ(log.count(), logged);
  receive(2, 4, "Latecomer");
  EXPECT_FALSE(room->FindRoomTab(QStringLiteral("Latecomer")));
  ASSERT_EQ(log.count(), logged + 1);
  EXPECT_TRUE(log.text().contains(roomstatus::RoomRefusedText(QStringLiteral("Latecomer"))));
  receive(2, 4, "room5");
  EXPECT_EQ(log.count(), logged + 1) << "a room open already opens again";

  receive(2, 5, users("Lobby", 15000));
  receive(2, 5, users("Room1", 10000));
  const std::optional<int> room1 = room->FindRoomTab(QStringLiteral("Room1"));
  ASSERT_TRUE(room1);
  EXPECT_EQ(room->userList(*room1)->model()->rowCount(), RoomTabs::kMostUsers - 15000);
  ASSERT_EQ(log.count(), logged + 2);
  EXPECT_TRUE(log.text().contains(roomstatus::UsersLeftOutText(QStringLiteral("Room1"), 5000)));
  receive(2, 5, users("Lobby", 15000));
  EXPECT_EQ(log.count(), logged + 2);
}

TEST_F(RoomUserList, JoinsLeavesAndChangesShowWhatAFreshListShows) {
  const QString b3 = QStringLiteral("@\u00b3");
  QStringList names;
  for (int i = 0; i < 120; ++i)
    names << (i % 7 == 0 ? QStringLiteral("@M%1").arg(i) : QStringLiteral("M%1").arg(i));
  // Each change: what the server's list does, and where the member has
  // scrolled and which row he has clicked before it comes.
  const struct {
    const char *what;
    std::function<void(QStringList &)> change;
    int scroll, row;
  } changes[] = {
      {"a first list", [&](QStringList &n) { n = names; }, 0, 0},
      {"a join at the end", [](QStringList &n) { n << QStringLiteral("Newcomer"); }, 40, 45},
      {"a leave above the view", [](QStringList &n) { n.removeAt(3); }, 40, 45},
      {"a leave in the view", [](QStringList &n) { n.removeAt(44); }, 40, 44},
      {"the clicked member leaves", [](QStringList &n) { n.removeAt(50); }, 45, 50},
      {"a change of rank", [&](QStringList &n) { n[60] = b3 + StripNickMarks(n[60]); }, 50, 60},
      {"a rank taken away", [](QStringList &n) { n[0] = StripNickMarks(n[0]); }, 0, 1},
      {"another letter case", [](QStringList &n) { n[61] = n[61].toLower(); }, 55, 61},
      {"a member moved to the top", [](QStringList &n) { n.move(90, 0); }, 80, 85},
      {"joins above the view",
       [](QStringList &n) {
         n.insert(2, QStringLiteral("Early1"));
         n.insert(2, QStringLiteral("Early2"));
       },
       70, 75},
      {"a nick twice, then once",
       [](QStringList &n) { n << QStringLiteral("@Twin") << QStringLiteral("Twin"); }, 0, 0},
      {"one of the two goes", [](QStringList &n) { n.removeAll(QStringLiteral("@Twin")); }, 10, 12},
      {"a mark alone: an empty nick", [](QStringList &n) { n.insert(5, QStringLiteral("@")); }, 0, 5},
      {"the same list again", [](QStringList &) {}, 30, 31},
      {"the end of the list in view, then fewer rows",
       [](QStringList &n) { n.erase(n.begin() + 10, n.begin() + 40); }, 1000, 100},
      {"many leave at once", [](QStringList &n) { n = n.mid(0, 5); }, 1000, 3},
      {"everyone leaves but one", [](QStringList &n) { n = {QStringLiteral("Last")}; }, 0, 0},
      {"the room fills again", [&](QStringList &n) { n = names; }, 0, 0},
      {"a big room",
       [](QStringList &n) {
         n.clear();
         for (int i = 0; i < 400; ++i) n << QStringLiteral("B%1").arg(i);
       },
       0, 0},
      {"a crowd comes in between everyone",
       [](QStringList &n) {
         QStringList crowded;
         for (const QString &name : n) crowded << name << QStringLiteral("@C") + name;
         n = crowded;
       },
       200, 210},
      {"and leaves again",
       [](QStringList &n) { n.removeIf([](const QString &name) { return name.startsWith(u'@'); }); }, 500,
       520},
  };
  QStringList now;
  for (const auto &c : changes) {
    member(c.scroll, c.row);
    c.change(now);
    both(now);
    EXPECT_EQ(seenIn(list()), seenIn(&fresh)) << c.what;
  }
}

// Random joins, leaves, changes of rank and moves, one or several to a
// list, the member scrolling and clicking between them.
TEST_F(RoomUserList, AChurningRoomShowsWhatAFreshListShows) {
  QRandomGenerator random(39);
  QStringList now;
  for (int i = 0; i < 150; ++i) now << QStringLiteral("N%1").arg(i);
  int next = 150;
  for (int round = 0; round < 150; ++round) {
    member(random.bounded(160), random.bounded(static_cast<int>(now.size()) + 1));
    for (int edits = random.bounded(1, round % 10 == 0 ? 30 : 3); edits > 0; --edits) {
      const int at = random.bounded(static_cast<int>(now.size()));
      switch (random.bounded(4)) {
        case 0:
          now.insert(random.bounded(static_cast<int>(now.size()) + 1), QStringLiteral("N%1").arg(next++));
          break;
        case 1:
          if (now.size() > 1) now.removeAt(at);
          break;
        case 2:
          now[at] = now[at].startsWith(u'@') ? StripNickMarks(now[at]) : QStringLiteral("@\u00b9") + now[at];
          break;
        case 3:
          now.move(at, random.bounded(static_cast<int>(now.size())));
          break;
      }
    }
    both(now);
    ASSERT_EQ(seenIn(list()), seenIn(&fresh)) << "round " << round;
  }
}

// A room cut off empties its list; back in it, the list fills again.
TEST_F(RoomUserList, ARoomCutOffAndJoinedAgainShowsItsNewList) {
  both({QStringLiteral("Ann"), QStringLiteral("@Bob"), QStringLiteral("Cid")});
  receive(2, 20, "Lobby");
  EXPECT_EQ(list()->model()->rowCount(), 0);
  receive(2, 4, "Lobby");
  member(0, 0);
  both({QStringLiteral("Ann"), QStringLiteral("Cid")});
  EXPECT_EQ(seenIn(list()), seenIn(&fresh));
}

// The rows of members who stayed are the same rows, not rows made again:
// what points at a row (the view's own marks) stays on its member.
TEST_F(RoomUserList, AJoinALeaveOrAChangeOfRankKeepsEveryOtherRow) {
  QStringList names;
  for (int i = 0; i < 50; ++i) names << QStringLiteral("M%1").arg(i);
  both(names);
  const auto rows = [this] {
    QList<QPersistentModelIndex> out;
    for (int i = 0; i < list()->model()->rowCount(); ++i)
      out << QPersistentModelIndex(list()->model()->index(i, 1));
    return out;
  };
  const auto nicks = [](const QList<QPersistentModelIndex> &marks) {
    QStringList out;
    for (const QPersistentModelIndex &mark : marks)
      out << (mark.isValid() ? mark.data().toString() : "(gone)");
    return out;
  };
  QList<QPersistentModelIndex> before = rows();
  const QStringList was = nicks(before);
  names << QStringLiteral("Newcomer");
  both(names);
  EXPECT_EQ(rows().mid(0, 50), before);
  EXPECT_EQ(nicks(before), was);
  before = rows();
  names.removeAt(20);
  both(names);
  EXPECT_FALSE(before.at(20).isValid()) << "the row of the one who left goes";
  before.removeAt(20);
  EXPECT_EQ(rows(), before);
  names[30] = u'@' + names[30];
  both(names);
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(list()->model()->index(30, 2).data().toString(), QStringLiteral("2"));
}

// Names of every awkward make, joining, leaving and changing name or rank:
// each row shows its own member's nick and level, whatever the rows around
// it did, as a fresh list shows them.
TEST_F(RoomUserList, AwkwardNamesKeepTheirOwnRowsThroughJoinsLeavesAndRenames) {
  const QString longName = QStringLiteral("L%1").arg(QString(300, u'\u00e6'));
  const struct User {
    QString name;  // as the server sends it
    QString nick;  // as the row shows it
    int level;
  } users[] = {
      {QStringLiteral("\u20acuro"), QStringLiteral("\u20acuro"), 1},
      {QStringLiteral("@\u00b3\u017dofia"), QStringLiteral("\u017dofia"), 5},
      {QStringLiteral("@\u00b9<b>bold</b>"), QStringLiteral("<b>bold</b>"), 3},
      {QStringLiteral("@\u00b2&lt & Co"), QStringLiteral("&lt & Co"), 4},
      {QStringLiteral("A@B"), QStringLiteral("AB"), 1},
      {QStringLiteral("\u00ff\u00ff"), QStringLiteral("\u00ff\u00ff"), 1},
      {QStringLiteral("x\u0081y"), QStringLiteral("x\u0081y"), 1},
      {longName, longName, 1},
      {QStringLiteral("Ann"), QStringLiteral("Ann"), 1},
      {QStringLiteral("ann"), QStringLiteral("ann"), 1},
      {QStringLiteral("@Ann"), QStringLiteral("Ann"), 2},
      {QStringLiteral("Mr Smith"), QStringLiteral("Mr Smith"), 1},
      {QStringLiteral("@"), QString(), 2},
      {QStringLiteral("\u00e9\u00e8\u00ea"), QStringLiteral("\u00e9\u00e8\u00ea"), 1},
      {QStringLiteral("@\u20acuro"), QStringLiteral("\u20acuro"), 2},
      {QStringLiteral("Anne"), QStringLiteral("Anne"), 1},
  };
  // Each round, the users in the list, in order.
  const struct {
    const char *what;
    QList<int> list;
  } rounds[] = {
      {"all come", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
      {"a rank given", {14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
      {"a rename", {14, 1, 2, 3, 4, 5, 6, 7, 15, 9, 11, 12, 13}},
      {"the long one leaves", {14, 1, 2, 3, 4, 5, 6, 15, 9, 11, 12, 13}},
      {"a nick twice in two letter cases", {14, 1, 2, 8, 3, 4, 10, 5, 6, 15, 9, 11, 12, 13}},
      {"one of them goes, the long one is back", {14, 1, 2, 3, 4, 10, 5, 6, 7, 15, 9, 11, 12, 13}},
      {"turned around", {13, 12, 11, 9, 15, 7, 6, 5, 10, 4, 3, 2, 1, 14}},
      {"all but two go", {6, 7}},
      {"all come again", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
  };
  for (const auto &round : rounds) {
    QStringList names, want;
    for (int u : round.list) {
      names << users[u].name;
      want << users[u].nick + u'/' + QString::number(users[u].level);
    }
    member(0, 1);
    both(names);
    QStringList shown;
    const QAbstractItemModel *rows = list()->model();
    for (int i = 0; i < rows->rowCount(); ++i)
      shown << rows->index(i, 1).data().toString() + u'/' + rows->index(i, 2).data().toString();
    EXPECT_EQ(shown.join(u'|').toStdString(), want.join(u'|').toStdString()) << round.what;
    EXPECT_EQ(seenIn(list()), seenIn(&fresh)) << round.what;
  }
}
