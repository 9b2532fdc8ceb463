// Outside text reaches Qt only as text or as sanitised markup: the program
// as it starts, against a scripted server, takes addresses built to make a
// tool tip read a file through every window that shows a member's or the
// server's words, and the member hovers everything. The file is a named
// pipe: opening it would hang the program for good. And one line of smiley
// codes leaves a room's earlier lines in its view.

#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/chatsearch.h"
#include "poker/windows/game.h"
#include "poker/windows/tablechat.h"
#include "privatemessages/windows/chatpm.h"
#include "rooms/chatline.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/hostilehtml.h"
#include "support/htmlaudit.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"
#include "support/ui/viewrows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QByteArray kOkay = "http://127.0.0.1:9/okay";

struct Program : StartedProgram {
  explicit Program(quint16 port) : StartedProgram(port) { startup.settings()->PerformList.clear(); }

  // The login, with the server's ad and the member's inbox.
  void logIn(ScriptedServer &server, const QByteArray &ad, const QByteArray &inbox) {
    greet(server, ad);
    server.send(1, 6, "False;False;False;False;False;False;False");
    ASSERT_TRUE(server.expectNext(1, 11, "Mail-Recv"));
    server.send(1, 11, inbox);
    ASSERT_TRUE(waitUntil([&] { return startup.session().LoggedIn; }));
  }
  ChatView *roomView(const QString &name) {
    ChatRoom *room = windows().loadedRoom();
    const std::optional<int> index = room ? room->FindRoomTab(name) : std::nullopt;
    return index ? room->view(*index) : nullptr;
  }
};

// Member text whose addresses would hold markup: as an attribute, as a
// link word with references, with every kind of blank Qt takes for one.
QList<QByteArray> hostileTexts(const QByteArray &pipe) {
  return {
      "<a href='http://x/<img&#160;src=" + pipe + ">'>hover me</a>",
      "see http://x/&lt;img&#160;src=" + pipe + "&gt; now",
      "see http://x/&lt;img\xA0src=" + pipe + "&gt; now",
      "<a href=\"http://x/&lt;img src='" + pipe + "'&gt;\">quoted</a>",
      "www.x.example/&lt;table&#x3000;background=" + pipe + "&gt;x&lt;/table&gt;",
      "http://x/&lt;p&#8203;style=background-image:url(" + pipe + ")&gt;x&lt;/p&gt;",
      "<a href='" + kOkay + "'>okay link</a> " + kOkay,
  };
}

// What a text Qt shows as markup holds beyond plain formatting: a picture,
// a background, a style; read by the audit's own reader.
QStringList resourcesIn(const QString &shown) {
  static const HtmlRules rules = [] {
    HtmlRules r;
    for (const char *name : {"p", "br", "b", "i", "u", "nobr", "qt", "html", "body", "span", "center"})
      r.elements.insert(QLatin1String(name), {});
    r.elements.insert(QStringLiteral("font"), {QStringLiteral("color"), QStringLiteral("size")});
    return r;
  }();
  return HtmlProblems(shown, rules);
}

QString whereOf(const QWidget *top, const QObject *w) {
  return QString::fromLatin1(top->metaObject()->className()) + u'/' + w->objectName();
}

// Every tool tip, label, box and item tip the program shows now that Qt
// would show as markup holding a resource.
QStringList auditTextsShown() {
  QStringList problems;
  const auto check = [&](const QString &where, const QString &text, bool rich) {
    if (!rich) return;
    for (const QString &p : resourcesIn(text)) problems << where + QStringLiteral(": ") + p;
  };
  const auto auto_ = [](const QString &text) { return Qt::mightBeRichText(text); };
  for (QWidget *top : QApplication::topLevelWidgets()) {
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *w : std::as_const(widgets)) {
      const QString where = whereOf(top, w);
      check(where + QStringLiteral(" tip"), w->toolTip(), auto_(w->toolTip()));
      for (const QAction *a : w->actions())
        check(where + QStringLiteral(" action tip"), a->toolTip(), auto_(a->toolTip()));
      if (auto *label = qobject_cast<QLabel *>(w))
        check(where + QStringLiteral(" label"), label->text(),
              label->textFormat() == Qt::RichText ||
                  (label->textFormat() == Qt::AutoText && auto_(label->text())));
      if (auto *box = qobject_cast<QMessageBox *>(w)) {
        check(where + QStringLiteral(" box"), box->text(),
              box->textFormat() == Qt::RichText || (box->textFormat() == Qt::AutoText && auto_(box->text())));
        check(where + QStringLiteral(" box detail"), box->informativeText(), auto_(box->informativeText()));
      }
      if (auto *bar = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < bar->count(); ++i)
          check(where + QStringLiteral(" tab tip"), bar->tabToolTip(i), auto_(bar->tabToolTip(i)));
      if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
        QList<QModelIndex> parents{QModelIndex()};
        while (!parents.isEmpty()) {
          const QModelIndex parent = parents.takeLast();
          const QAbstractItemModel *model = view->model();
          for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
              const QModelIndex index = model->index(row, column, parent);
              const QString tip = index.data(Qt::ToolTipRole).toString();
              check(where + QStringLiteral(" item tip"), tip, auto_(tip));
              if (column == 0 && model->hasChildren(index)) parents << index;
            }
          }
        }
      }
    }
  }
  return problems;
}

// Rests the mouse on `at` of `widget` as a member does, until Qt asks for
// the tool tip there; the tip Qt shows, read as the member reads it.
QString hover(QWidget *widget, const QPoint &at) {
  // Sent to the widget itself: windows on this platform may lie over each other.
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &help);
  const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return shown;
}

struct Hovered {
  int links = 0;
  QStringList tips;  // every tip shown, as Qt got it
};

// Every link of every view, every row of every list, every tab and every
// widget with a tool tip of each window on screen, hovered in turn.
Hovered hoverEverything() {
  Hovered out;
  const auto rest = [&](QWidget *w, const QPoint &at) {
    const QString tip = hover(w, at);
    if (!tip.isEmpty()) out.tips << tip;
  };
  for (QWidget *top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QTextBrowser *view : top->findChildren<QTextBrowser *>()) {
      if (!view->isVisible()) continue;
      if (auto *chat = qobject_cast<ChatView *>(view)) chat->flush();
      QList<int> positions;
      for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
          if (it.fragment().charFormat().isAnchor()) positions << it.fragment().position();
      for (int position : std::as_const(positions)) {
        QTextCursor cursor(view->document());
        cursor.setPosition(position + 1);
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
        rest(view->viewport(), view->cursorRect(cursor).center() - QPoint(2, 0));
        ++out.links;
      }
      rest(view->viewport(), QPoint(2, 2));
    }
    for (QAbstractItemView *list : top->findChildren<QAbstractItemView *>()) {
      if (!list->isVisible() || !list->model()) continue;
      for (int row = 0; row < list->model()->rowCount(); ++row)
        for (int column = 0; column < list->model()->columnCount(); ++column) {
          const QRect place = list->visualRect(list->model()->index(row, column));
          if (place.isValid() && list->viewport()->rect().contains(place.center()))
            rest(list->viewport(), place.center());
        }
    }
    for (QTabBar *bar : top->findChildren<QTabBar *>())
      if (bar->isVisible())
        for (int i = 0; i < bar->count(); ++i) rest(bar, bar->tabRect(i).center());
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *w : std::as_const(widgets))
      if (w->isVisible() && !w->toolTip().isEmpty()) rest(w, w->rect().center());
  }
  return out;
}

const QByteArray F = "\x01";
const QByteArray R = "\x02";

}  // namespace

TEST(OutsideMarkup, HoveringWhatMembersAndTheServerSentOpensNoFileAndShowsNoMarkup) {
  FifoTrap trap;
  const QByteArray pipe = QFile::encodeName(trap.path());
  const QList<QByteArray> texts = hostileTexts(pipe);
  const QByteArray all = texts.join(' ');
  ScriptedServer server;
  Program p(server.port());
  p.logIn(server, "<body>" + all + "</body>",
          "Mallory" + F + "1/2/2004 - 1:00:00 AM" + F + all + F + texts[1] + R);

  // A room, a conversation and a table, each with every text.
  server.send(2, 4, "Lobby");
  server.send(2, 5, "Lobby:Alice;Mallory;");
  server.send(7, 1,
              "Fun" + F + texts[0] + F +
                  "Mallory\x02"
                  "2\x02"
                  "500\x02"
                  "True\x03" +
                  F + "x" + F + "100" + F + "2");
  for (const QByteArray &text : texts) {
    server.send(2, 7, "Lobby:Mallory:" + text);
    server.send(2, 8, "Mallory:" + text);
    server.send(7, 5, "Fun" + F + "Mallory" + F + text);
  }
  // A profile, search results, a buddy's away text and a box.
  server.send(2, 11, "Mallory:" + all);
  QByteArray found;
  for (const QByteArray &text : texts)
    found += text + F + "b" + F + "c" + F + "d" + F + "e" + F + "f" + F + "g" + F + text + R;
  server.send(6, 1, found);
  server.send(2, 12, "Friends.Mallory:");
  server.send(2, 13, "u;Friends.Mallory;True;False;False;1.0;http://x/<img src=" + pipe + ">");
  server.send(4, 3, texts[0]);

  WindowRegistry &w = p.windows();
  ASSERT_TRUE(waitUntil(
      [&] {
        ChatView *room = p.roomView(QStringLiteral("Lobby"));
        ChatPM *pm = w.loadedPM();
        const QList<Game *> tables = w.loadedTables();
        return room && room->page().lines().size() >= size_t(texts.size()) && pm &&
               pm->tabs().find(QStringLiteral("Mallory")) >= 0 && !tables.isEmpty() &&
               tables.first()->chat()->view()->page().lines().size() >= size_t(texts.size()) &&
               w.loadedProfile(QStringLiteral("Mallory")) && w.loadedSearch() &&
               viewrows::count(w.loadedSearch()->results()) == texts.size() && w.mail()->rowCount() == 1;
      },
      20000));
  // The member reads the mail and looks at the search results.
  ChatMail *mail = w.mail();
  mail->ShowMailPage(ChatMail::Inbox);
  QTreeView *inbox = mail->inboxList();
  QTest::mouseClick(inbox->viewport(), Qt::LeftButton, {},
                    inbox->visualRect(inbox->model()->index(0, 0)).center());
  ASSERT_FALSE(mail->readingPane()->toPlainText().isEmpty());
  w.search()->show();

  const Hovered hovered = hoverEverything();
  // The plain link is a link everywhere, and its address shows as typed.
  EXPECT_GE(hovered.links, 6);
  EXPECT_TRUE(hovered.tips.contains(QString::fromLatin1(kOkay))) << hovered.tips.join(u'\n').toStdString();
  for (const QString &tip : hovered.tips)
    for (const QString &p : resourcesIn(tip))
      ADD_FAILURE() << "tool tip " << tip.toStdString() << ": " << p.toStdString();
  const QStringList problems = auditTextsShown();
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
  EXPECT_FALSE(trap.opened()) << "the pipe was opened";
}

TEST(OutsideMarkup, OneLineOfSmileyCodesLeavesTheRoomsEarlierLinesInItsView) {
  ScriptedServer server;
  Program p(server.port());
  p.logIn(server, "<body>ad</body>", {});
  server.send(2, 4, "Lobby");
  server.send(2, 5, "Lobby:Alice;Mallory;");
  for (int i = 0; i < 20; ++i) server.send(2, 7, "Lobby:Bob:earlier line " + QByteArray::number(i));
  // 8,190 bytes of ";12".
  server.send(2, 7, "Lobby:Mallory:" + QByteArray(";12").repeated(2730));
  ASSERT_TRUE(waitUntil([&] {
    ChatView *view = p.roomView(QStringLiteral("Lobby"));
    return view && !view->page().lines().empty() &&
           view->page().lines().back().contains(QLatin1String("112.gif"));
  }));
  ChatView *view = p.roomView(QStringLiteral("Lobby"));
  view->flush();
  const std::deque<QString> &lines = view->page().lines();
  EXPECT_TRUE(lines.front().contains(QLatin1String("earlier line 0")))
      << lines.front().left(200).toStdString();
  EXPECT_EQ(lines.back().count(QLatin1String("<img")), kMaxPicturesPerLine);
  EXPECT_EQ(QString(lines.back()).remove(QChar(0x200B)).count(QLatin1String(";12")),
            2730 - kMaxPicturesPerLine);

  // What the view shows: every earlier line, and the line's fifty pictures.
  int pictures = 0;
  for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) pictures += it.fragment().length();
  EXPECT_EQ(pictures, kMaxPicturesPerLine);
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("earlier line %1").arg(i))) << i;
}
