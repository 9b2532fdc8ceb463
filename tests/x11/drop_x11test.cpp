// Typing on through a drop, on an X11 desktop with a window manager: the
// stand-in stops and is back on the same port two seconds later, and the
// client logs in again by itself. Keys are pressed through the X server and
// go to the window the window manager gave the focus, as a real keyboard's
// do; the words are checked in the stand-in's frame log.

#include "app/connectionlife.h"
#include "connection/outpoker.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "poker/windows/game.h"
#include "poker/windows/tablechat.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatroom.h"
#include "support/roommember.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "x11/keysdesk.h"
#include "x11/standinbot.h"
#include "x11/xdesktop.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace {

const QString kLobby = QStringLiteral("Lobby");
const QString kOnJoinRoom = QStringLiteral("Tavemo General Chat");
const QString kTable = QStringLiteral("AliceTable");

// The stand-in on one loopback port, stopped and started again there.
class DroppingServer {
 public:
  DroppingServer() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();
    start();
  }
  quint16 port() const { return m_port; }
  bool up() const { return m_now && m_now->port() == m_port; }
  void start() {
    m_now = std::make_unique<StandinProcess>(
        QStringLiteral(STANDIN_PROGRAM), QStringList{QStringLiteral("--log"), QStringLiteral("--cut-on-usr1"),
                                                     QStringLiteral("--port"), QString::number(m_port)});
  }
  bool stop() {
    const bool stopped = m_now->stop();
    m_heard += m_now->output();
    m_now.reset();
    return stopped;
  }
  // Ends it at once, as a crash does, in the middle of a frame to the member.
  void kill() {
    m_now->cutMidFrame();
    m_heard += m_now->output();
    m_now.reset();
  }
  // The frame log of every run so far.
  QByteArray log() { return m_heard + (m_now ? m_now->output() : QByteArray()); }

 private:
  quint16 m_port = 0;
  std::unique_ptr<StandinProcess> m_now;
  QByteArray m_heard;
};

// Every window of the program that comes on screen, caught as it shows.
class ShownWindows : public QObject {
 public:
  ShownWindows() { qApp->installEventFilter(this); }
  ~ShownWindows() override { qApp->removeEventFilter(this); }
  QList<QPointer<QWidget>> shown;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show)
      if (auto *w = qobject_cast<QWidget *>(watched);
          w && w->isWindow() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
        shown << w;
    return false;
  }
};

}  // namespace

class ThroughADrop : public xdesktop::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    server = std::make_unique<DroppingServer>();
    ASSERT_TRUE(server->up()) << server->log().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server->port()), "--account", "Alice"}), 0);
    alice = std::make_unique<RoomMember>(QStringLiteral("Alice"));
    ASSERT_EQ(alice->settings.autoreconnect, 1);
    alice->logIn();
  }

  // The program window that has the X input focus, if any.
  QWidget *focused() { return xdesktop::programWindow(keyboard.focus()); }
  // The member's own table, opened.
  void openTable(Game **table) {
    alice->windowsSend.SendPacket(out::TableCreate(kTable, QString(), QStringLiteral("fun")));
    ASSERT_TRUE(waitUntil([&] {
      *table = alice->windows->FindTableWindow(kTable).value(0);
      return *table != nullptr;
    })) << server->log().toStdString();
  }
  // Shown, and picked by the member (the window manager gives it the
  // keyboard), `line` in it.
  void typeIn(QWidget *window, QWidget *line) {
    window->show();
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(window); }, 10000));
    // A window the program just opened (the room a join brought) takes the
    // focus as it maps: the member's pick comes after it, not before.
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    xdesktop::activate(window);
    ASSERT_TRUE(waitUntil(
        [&] { return xdesktop::onScreen(window) && focused() == window && window->isActiveWindow(); },
        10000));
    line->setFocus();
    ASSERT_TRUE(waitUntil([&] { return line->hasFocus(); }));
  }
  // Types `text` a key at a time, the program running between the keys.
  void type(const QString &text) {
    for (QChar c : text) {
      ASSERT_TRUE(keyboard.press(c)) << "no key for " << QString(c).toStdString();
      QTest::qWait(kKeyMs);
    }
  }
  // Lines of `prefix` and a number, about one a second, into whatever has
  // the keyboard: two with the server up (without Enter where `enterBefore`
  // is false: nothing acts before the drop); the server drops; two more; it
  // starts again after `downMs` (killed, not stopped, where `killed`); on until `back` holds; then `after`
  // more.
  struct Typed {
    QStringList before, down, after;  // `down`: from the drop until back
  };
  void typeThroughADrop(const QString &prefix, const std::function<bool()> &back, int after, Typed *typed,
                        bool killed = false, int downMs = 0, bool enterBefore = true) {
    int n = 0;
    const auto typeLine = [&](QStringList &into, bool enter) {
      const QString line = prefix + QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'));
      type(enter ? line + u'\n' : line);
      into << line;
      QTest::qWait(800);
    };
    for (int i = 0; i < 2; ++i) typeLine(typed->before, enterBefore);
    QElapsedTimer down;
    down.start();
    if (killed) {
      server->kill();
      EXPECT_TRUE(server->log().contains("cut after")) << "the server died between frames";
    } else
      ASSERT_TRUE(server->stop());
    for (int i = 0; i < 2 || down.elapsed() < downMs; ++i) typeLine(typed->down, true);
    server->start();
    ASSERT_TRUE(server->up()) << server->log().toStdString();
    for (int i = 0; i < 40 && !back(); ++i) typeLine(typed->down, true);
    ASSERT_TRUE(back()) << "not back after " << n << " lines\n" << server->log().toStdString();
    for (int i = 0; i < after; ++i) typeLine(typed->after, true);
    QTest::qWait(kSettleMs);
  }

  TempHome home;
  xdesktop::Keyboard keyboard;
  std::unique_ptr<DroppingServer> server;
  std::unique_ptr<RoomMember> alice;
  std::unique_ptr<Bot> bob;
};

namespace {

// The window the member types in as the drop comes: the drop closes a
// table, a list, a prompt (the buddy list's Join prompt among them) or an
// editor, and hides the buddy list.
enum class Typing { Table, BuddyList, RoomList, PasswordPrompt, JoinPrompt, BuddyEditor, ProfileEditor };
// How the member gives a window the keys again.
enum class Ending { Click, TitleBarClick, Escape };

struct ClosedWindowRow {
  const char *name;
  Typing typing;
  const char *room;        // the room the member is in, rejoined after the relogin
  const char *onJoinRoom;  // the room the on-join commands join after the relogin
  Ending ending;
  bool killed = false;    // the server killed, not stopped
  int downMs = 0;         // how long the server stays down, at least
  bool tableToo = false;  // a table of the member's own open beside, closed by the drop
};

const ClosedWindowRow kClosedWindowRows[] = {
    {"AtATableInARoomToo", Typing::Table, "Lobby", nullptr, Ending::Click},
    {"AtATableTheOnJoinCommandsOpenARoom", Typing::Table, nullptr, "Tavemo General Chat",
     Ending::TitleBarClick},
    {"AtATableTheServerKilled", Typing::Table, "Lobby", nullptr, Ending::Escape, true},
    {"InTheBuddyListInARoomToo", Typing::BuddyList, "Lobby", nullptr, Ending::Escape},
    {"InTheBuddyListThroughATwentySecondDrop", Typing::BuddyList, "Lobby", nullptr, Ending::TitleBarClick,
     false, 20000},
    {"InTheRoomList", Typing::RoomList, "Lobby", nullptr, Ending::TitleBarClick},
    {"InAPasswordPrompt", Typing::PasswordPrompt, "Lobby", nullptr, Ending::Escape},
    {"InTheBuddyEditor", Typing::BuddyEditor, "Lobby", nullptr, Ending::Click},
    {"InTheProfileEditor", Typing::ProfileEditor, nullptr, "Tavemo General Chat", Ending::Escape, true},
    // Each window through another kind of drop.
    {"AtATableThroughATwentySecondDrop", Typing::Table, "Lobby", nullptr, Ending::TitleBarClick, false,
     20000},
    {"InTheBuddyListTheServerKilled", Typing::BuddyList, "Lobby", nullptr, Ending::Click, true},
    {"InTheRoomListTheServerKilled", Typing::RoomList, nullptr, "Tavemo General Chat", Ending::Escape, true},
    {"InAPasswordPromptThroughATwentySecondDrop", Typing::PasswordPrompt, "Lobby", nullptr, Ending::Click,
     false, 20000},
    {"InTheBuddyEditorTheServerKilled", Typing::BuddyEditor, "Lobby", nullptr, Ending::TitleBarClick, true},
    {"InTheProfileEditorThroughATwentySecondDrop", Typing::ProfileEditor, "Lobby", nullptr,
     Ending::TitleBarClick, false, 20000},
    // The buddy list's prompt, which Qt leaves on screen as the list hides.
    {"InTheJoinPromptTheServerKilled", Typing::JoinPrompt, "Lobby", nullptr, Ending::TitleBarClick, true},
    {"InTheJoinPromptBesideATableTheServerKilled", Typing::JoinPrompt, "Lobby", nullptr, Ending::Click, true,
     2000, true},
    // Each window with each way the member takes the keys back, each kind of
    // drop, and each thing that opens by itself after the relogin.
    {"InTheRoomListThroughATwentySecondDropBesideATable", Typing::RoomList, "Lobby", nullptr, Ending::Click,
     false, 20000, true},
    {"InAPasswordPromptTheServerKilledTheOnJoinCommandsOpenARoom", Typing::PasswordPrompt, nullptr,
     "Tavemo General Chat", Ending::TitleBarClick, true},
    {"InAPasswordPromptBesideATable", Typing::PasswordPrompt, "Lobby", nullptr, Ending::TitleBarClick, false,
     0, true},
    {"InTheJoinPromptTheOnJoinCommandsOpenARoom", Typing::JoinPrompt, nullptr, "Tavemo General Chat",
     Ending::Escape},
    {"InTheJoinPromptThroughATwentySecondDrop", Typing::JoinPrompt, "Lobby", nullptr, Ending::Click, false,
     20000},
    {"InTheBuddyEditorThroughATwentySecondDropTheOnJoinCommandsOpenARoom", Typing::BuddyEditor, nullptr,
     "Tavemo General Chat", Ending::Escape, false, 20000},
    {"InTheBuddyEditorBesideATable", Typing::BuddyEditor, "Lobby", nullptr, Ending::Click, false, 0, true},
    {"InTheProfileEditorBesideATable", Typing::ProfileEditor, "Lobby", nullptr, Ending::Click, false, 0,
     true},
    {"InTheBuddyListTheOnJoinCommandsOpenARoom", Typing::BuddyList, nullptr, "Tavemo General Chat",
     Ending::Click},
    {"InTheBuddyListBesideATableTheServerKilled", Typing::BuddyList, "Lobby", nullptr, Ending::Escape, true,
     0, true},
};

void PrintTo(const ClosedWindowRow &row, std::ostream *out) {
  *out << row.name;
}

// The note that says the keys go nowhere, while it is on screen.
const QWidget *holdNotice() {
  for (const QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("keyboardHoldNotice") && w->isVisible()) return w;
  return nullptr;
}

// The note stands where the member looks in `window`: against its frame,
// above, below or beside it.
bool noticeOver(const QWidget *notice, const QWidget *window) {
  const QRect frame = xdesktop::frameOnScreen(window);
  return frame.adjusted(-notice->width(), -notice->height(), notice->width(), notice->height())
      .intersects(notice->frameGeometry());
}

}  // namespace

class KeysForAWindowTheDropTook : public ThroughADrop, public ::testing::WithParamInterface<ClosedWindowRow> {
 protected:
  // Each window of the program the member may be typing in, opened as the
  // member opens it, in use, the keyboard in the widget typed in.
  void openTyping(Typing typing) {
    ChatMain *main = alice->windows->main();
    switch (typing) {
      case Typing::Table: {
        Game *table = nullptr;
        ASSERT_NO_FATAL_FAILURE(openTable(&table));
        ASSERT_NO_FATAL_FAILURE(typeIn(table, table->chat()->input()));
        return;
      }
      case Typing::JoinPrompt: {
        main->item(QStringLiteral("joinroom"))->trigger();
        QInputDialog *prompt = main->findChild<QInputDialog *>(QStringLiteral("joinroomBox"));
        ASSERT_NE(prompt, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeIn(prompt, prompt->findChild<QLineEdit *>()));
        return;
      }
      case Typing::BuddyList:
        ASSERT_NO_FATAL_FAILURE(typeIn(main, main->buddyTree()));
        return;
      case Typing::RoomList: {
        main->item(QStringLiteral("findchat"))->trigger();
        ChatJoin *list = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (list = alice->windows->loadedRoomList()) && list->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(typeIn(list, list->list()));
        return;
      }
      case Typing::PasswordPrompt: {
        ChatPassword *prompt = alice->windows->passwordPrompt();
        prompt->AskPassword(QStringLiteral("Hushroom"), false);
        ASSERT_NO_FATAL_FAILURE(typeIn(prompt, prompt->findChild<QLineEdit *>(QStringLiteral("Text1"))));
        return;
      }
      case Typing::BuddyEditor: {
        ChatBuddy *editor = alice->windows->buddyEditor();
        ASSERT_NO_FATAL_FAILURE(typeIn(editor, editor->tree()));
        return;
      }
      case Typing::ProfileEditor: {
        ChatUpdateProfile *editor = alice->windows->updateProfile();
        ASSERT_NO_FATAL_FAILURE(typeIn(editor, editor->findChild<QPlainTextEdit *>()));
        return;
      }
    }
  }
  // A point of `strip` (global) that no box of the program lies over, the
  // middle first: where the member clicks what the boxes kept in sight
  // leave to be seen.
  // A point of `strip` (global) that no box of the program lies over, the
  // middle first: where the member clicks what the boxes kept in sight
  // leave to be seen. Its ends only where `ends` (a title bar's hold the
  // window menu and the buttons).
  static QPoint uncovered(const QRect &strip, bool ends) {
    xdesktop::syncWithWindowManager();
    QList<QRect> boxes;
    for (const QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<const QMessageBox *>(w)) boxes << xdesktop::frameOnScreen(w);
    QList<int> across{strip.center().x()};
    const int from = strip.left() + (ends ? 10 : 40), to = strip.right() - (ends ? 10 : 120);
    for (int x = from; x <= to; x += 20) across << x;
    for (const int x : across) {
      const QPoint at(x, strip.center().y());
      if (std::none_of(boxes.begin(), boxes.end(), [&](const QRect &box) { return box.contains(at); }))
        return at;
    }
    ADD_FAILURE() << "the boxes cover " << xdesktop::rectText(strip).toStdString();
    return strip.center();
  }
  // The member takes the keys back into `input`, in the room window.
  void endHold(Ending ending, ChatRoom *rooms, QLineEdit *input) {
    switch (ending) {
      case Ending::Click: {
        rooms->raise();
        xdesktop::Mouse mouse;
        ASSERT_TRUE(mouse.usable());
        mouse.clickAt(uncovered(QRect(input->mapToGlobal(QPoint(0, 0)), input->size()), true));
        ASSERT_TRUE(waitUntil([&] { return input->hasFocus() && rooms->isActiveWindow(); }, 10000))
            << "the click did not give it the keyboard";
        return;
      }
      case Ending::TitleBarClick: {
        rooms->raise();
        input->setFocus();
        ASSERT_TRUE(xdesktop::syncWithWindowManager());
        const QRect frame = xdesktop::frameOnScreen(rooms);
        const int titleBar = rooms->geometry().top() - frame.top();
        ASSERT_GT(titleBar, 4) << "no title bar";
        xdesktop::Mouse mouse;
        ASSERT_TRUE(mouse.usable());
        mouse.clickAt(uncovered(QRect(frame.left(), frame.top(), frame.width(), titleBar), false));
        ASSERT_TRUE(waitUntil([&] { return focused() == rooms; }, 10000)) << "the click gave it no keyboard";
        return;
      }
      case Ending::Escape:
        input->setFocus();
        xdesktop::activate(rooms);
        ASSERT_TRUE(waitUntil([&] { return focused() == rooms; }, 10000))
            << "the keyboard with "
            << (focused() ? focused()->objectName().toStdString() : std::string("none")) << ", active "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                             : std::string("none"));
        // Picked without a click, the room's keys still go nowhere.
        type(QStringLiteral("typed-before-the-escape\n"));
        ASSERT_TRUE(keyboard.strike(0xff1b));
        return;
    }
  }
};

// The member types a line a second in a window the drop closes or hides (a
// table, the buddy list, a list, a prompt, an editor). The keys typed from
// then on act nowhere: no button of the login window is pressed, no window
// opens, no line is said in the room the relogin brings back, also after
// Alt+Tab; the window that has the keyboard says so, and a box says why a
// table went, in sight. The member's click into the room, or on its title
// bar, or Escape gives the keyboard back; a dead key struck while held
// marks no letter after.
TEST_P(KeysForAWindowTheDropTook, ActNowhereUntilTheMemberClicksAWindowOrPressesEscape) {
  const ClosedWindowRow &row = GetParam();
  const QString room = QString::fromLatin1(row.room ? row.room : row.onJoinRoom);
  if (row.room) {
    alice->windows->JoinRoom(room, RoomDirectory::JoinAsk::RoomLink);
    ASSERT_TRUE(alice->hasUsers(room, {"Alice"})) << server->log().toStdString();
  }
  if (row.onJoinRoom) {
    // After this sign-on's own run of the list.
    ASSERT_TRUE(waitUntil([&] { return server->log().contains("MailGetInbox"); }));
    alice->settings.PerformList = {QStringLiteral("/join ") + room};
    alice->settings.autojoin = 1;
  }
  ChatMain *main = alice->windows->main();
  if (row.tableToo) {
    Game *table = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTable(&table));
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(table); }, 10000));
  }
  ASSERT_NO_FATAL_FAILURE(openTyping(row.typing));
  const bool atTable = row.typing == Typing::Table;
  const bool tableOpen = atTable || row.tableToo;

  ShownWindows windows;
  Typed typed;
  const auto back = [&] {
    return alice->session.LoggedIn && alice->users(room).contains(QStringLiteral("Alice"));
  };
  // Enter acts only at a table and in the buddy list before the drop.
  ASSERT_NO_FATAL_FAILURE(typeThroughADrop(QStringLiteral("gone-"), back, 3, &typed, row.killed, row.downMs,
                                           atTable || row.typing == Typing::BuddyList));
  ChatRoom *rooms = alice->room();
  ASSERT_NE(rooms, nullptr);
  for (const QPointer<QWidget> &w : windows.shown) {
    if (!w) continue;
    const auto *box = qobject_cast<QMessageBox *>(w.data());
    const bool programs = w == alice->login || w == main || w == rooms ||
                          (box && (box->windowTitle() == QLatin1String(ConnectionLife::kBoxTitle) ||
                                   box->windowTitle() == QLatin1String(ConnectionLife::kTablesClosedTitle)));
    EXPECT_TRUE(programs) << "a key opened " << w->windowTitle().toStdString();
  }
  const ChatConfig *config = alice->windows->loadedConfig();
  EXPECT_FALSE(config && config->isVisible()) << "the settings opened";
  const QMessageBox *told = nullptr;
  if (tableOpen) {
    for (const QPointer<QWidget> &w : windows.shown)
      if (const auto *box = qobject_cast<QMessageBox *>(w.data());
          box && box->isVisible() && box->text().contains(kTable) && box->text().contains(u"connection"))
        told = box;
    ASSERT_TRUE(told) << "nothing says why the table went";
  }
  // The box of the closed table lies under no window, whichever the member
  // turns to.
  const auto boxInSight = [&](const char *when) {
    if (!told || !xdesktop::syncWithWindowManager()) return;
    for (const QWidget *w : {static_cast<const QWidget *>(main), static_cast<const QWidget *>(rooms)}) {
      if (w->isVisible() && xdesktop::frameOnScreen(w).intersects(xdesktop::frameOnScreen(told))) {
        EXPECT_TRUE(xdesktop::stackedAbove(told, w))
            << "the box is under " << w->objectName().toStdString() << ", " << when;
      }
    }
  };
  boxInSight("after the relogin");

  // Told where the member looks, and still so after Alt+Tab; the note
  // hides none of the box's words.
  const auto toldInUse = [&](const char *when) {
    const QWidget *notice = holdNotice();
    EXPECT_TRUE(notice) << "nothing says the keys go nowhere, " << when << "; the keyboard with "
                        << (focused() ? focused()->objectName().toStdString()
                                      : std::string("no window of ours"));
    if (notice && focused()) {
      EXPECT_TRUE(noticeOver(notice, focused()))
          << "the note is not where the member looks, " << when << ": "
          << xdesktop::rectText(notice->frameGeometry()).toStdString() << " beside "
          << focused()->objectName().toStdString() << " at "
          << xdesktop::rectText(xdesktop::frameOnScreen(focused())).toStdString();
    }
    if (notice && told) {
      EXPECT_FALSE(notice->frameGeometry().intersects(xdesktop::frameOnScreen(told)))
          << "the note lies over the box, " << when << ": "
          << xdesktop::rectText(notice->frameGeometry()).toStdString() << " over "
          << xdesktop::rectText(xdesktop::frameOnScreen(told)).toStdString();
    }
  };
  toldInUse("after the relogin");
  const QWidget *before = focused();
  ASSERT_TRUE(keyboard.altTab());
  waitUntil([&] { return focused() != before; }, 2000);
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  type(QStringLiteral("typed-after-alt-tab\n"));
  toldInUse("after Alt+Tab");
  boxInSight("after Alt+Tab");
  QLineEdit *input = rooms->input(rooms->FindRoomTab(room).value_or(0));
  {
    // Letters of dead keys, which an input method composes, go nowhere too.
    xdesktop::EuropeanLayout layout(keyboard);
    ASSERT_TRUE(layout.ok()) << "the keyboard layout could not be set";
    ASSERT_TRUE(keyboard.typeAccented(QStringLiteral("éà\n"), kKeyMs));
    QTest::qWait(kSettleMs);
    const auto *line = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
    EXPECT_FALSE(line && (line->text().contains(u'é') || line->text().contains(u'à')))
        << "a composed letter reached " << line->objectName().toStdString();

    // A dead key struck in the room, picked without a click, goes nowhere
    // whole: the letter typed after the hold keeps no accent.
    input->setFocus();
    xdesktop::activate(rooms);
    ASSERT_TRUE(waitUntil([&] { return focused() == rooms && rooms->isActiveWindow(); }, 10000));
    ASSERT_TRUE(keyboard.pressKeysym(0xfe51));  // dead_acute
    QTest::qWait(kSettleMs);

    ASSERT_NO_FATAL_FAILURE(endHold(row.ending, rooms, input));
    EXPECT_TRUE(waitUntil([&] { return holdNotice() == nullptr; })) << "the note stayed";
    // The hand goes back to the keyboard.
    QTest::qWait(kSettleMs);
    type(QStringLiteral("e-after-the-ending\n"));
    const QString said = room + QStringLiteral(":e-after-the-ending");
    EXPECT_TRUE(waitUntil([&] { return sent(server->log(), QStringLiteral("RoomSay")).contains(said); }))
        << server->log().toStdString();
  }
  EXPECT_TRUE(rooms->IsInRoom(room)) << "a key left the room";
  if (told && told->isVisible()) {
    // The member goes on in the room, clicking into it again, and picks the
    // buddy list in a task bar twice: the box stays over them.
    // Where the box leaves the input line to be clicked.
    const QRect box = xdesktop::frameOnScreen(told);
    QPoint at = input->mapToGlobal(QPoint(5, input->height() / 2));
    if (box.contains(at)) at = input->mapToGlobal(QPoint(input->width() - 5, input->height() / 2));
    ASSERT_FALSE(box.contains(at)) << "the box covers the whole input line";
    xdesktop::Mouse mouse;
    for (int i = 0; i < 2; ++i) {
      mouse.clickAt(at);
      ASSERT_TRUE(waitUntil([&] { return input->hasFocus() && rooms->isActiveWindow(); }, 10000));
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
    }
    boxInSight("after clicks into the room in use");
    for (int i = 0; i < 2; ++i) {
      xdesktop::activate(main);
      ASSERT_TRUE(waitUntil([&] { return main->isActiveWindow(); }, 10000));
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
    }
    boxInSight("after the buddy list was picked in a task bar");
  }

  const QByteArray log = server->log();
  if (tableOpen) {
    const QString head = kTable + QStringLiteral("\\x01");
    QStringList sentBefore;
    if (atTable) {
      for (const QString &line : typed.before) sentBefore << head + line;
    }
    EXPECT_EQ(sent(log, QStringLiteral("TableSay")).join(u'|').toStdString(),
              sentBefore.join(u'|').toStdString())
        << log.toStdString();
  }
  QStringList heard;
  for (const QString &line :
       typed.down + typed.after +
           QStringList{QStringLiteral("typed-after-alt-tab"), QStringLiteral("typed-before-the-escape")})
    if (heardAnywhere(log, line)) heard << line;
  if (QString::fromUtf8(log).contains(QStringLiteral("éà"))) heard << QStringLiteral("éà");
  EXPECT_EQ(heard.join(u',').toStdString(), "") << "sent, typed after the drop\n" << log.toStdString();
  xdesktop::snapshot(QStringLiteral("drop-") + QLatin1String(row.name));
}

INSTANTIATE_TEST_SUITE_P(Rows, KeysForAWindowTheDropTook, ::testing::ValuesIn(kClosedWindowRows),
                         [](const ::testing::TestParamInfo<ClosedWindowRow> &info) {
                           return std::string(info.param.name);
                         });

namespace {

// A window whose input line stays through the drop.
enum class Line { Console, Conversation, Room };

struct InputLineRow {
  const char *name;
  Line line;
  const char *onJoinRoom;      // the room the on-join commands join after the relogin
  bool killed = false;         // the server killed, not stopped
  int downMs = 0;              // how long the server stays down, at least
  bool roomMinimised = false;  // in the Lobby too, its window minimised
  bool tableBehind = false;    // at a table too, behind the window typed in
};

const InputLineRow kInputLineRows[] = {
    {"TheConsole", Line::Console, nullptr},
    {"AConversation", Line::Conversation, nullptr},
    {"AConversationTheOnJoinCommandsOpenARoom", Line::Conversation, "Tavemo General Chat"},
    {"TheConsoleTheServerKilled", Line::Console, nullptr, true},
    {"AConversationThroughATwentySecondDrop", Line::Conversation, nullptr, false, 20000},
    {"ARoomTheServerKilled", Line::Room, nullptr, true},
    {"ARoomThroughATwentySecondDrop", Line::Room, "Tavemo General Chat", false, 20000},
    {"AConversationTheRoomWindowMinimised", Line::Conversation, nullptr, true, 0, true},
    {"TheConsoleATableBehind", Line::Console, nullptr, false, 0, false, true},
    {"AConversationATableBehind", Line::Conversation, nullptr, false, 0, false, true},
    {"ARoomATableBehind", Line::Room, nullptr, true, 0, false, true},
    {"TheConsoleThroughATwentySecondDropTheOnJoinCommandsOpenARoom", Line::Console, "Tavemo General Chat",
     false, 20000},
};

void PrintTo(const InputLineRow &row, std::ostream *out) {
  *out << row.name;
}

}  // namespace

class LinesTypedWhileTheLinkIsDown : public ThroughADrop,
                                     public ::testing::WithParamInterface<InputLineRow> {};

// The member types a line a second in the console, a conversation or a room through
// the drop. Each Enter ends its own line: it reaches the server as a message
// of its own, or, entered while the link was down, is refused aloud with
// the line shown; never both, never lost, never run together with the next.
// Once back, Up brings the last refused line back, and Enter sends it. A
// room the on-join commands open after the relogin takes no key.
TEST_P(LinesTypedWhileTheLinkIsDown, AreRefusedAloudAndUpBringsThemBack) {
  const InputLineRow &row = GetParam();
  const bool console = row.line == Line::Console;
  const QString onJoinRoom = QString::fromLatin1(row.onJoinRoom);
  if (!onJoinRoom.isEmpty()) {
    // After this sign-on's own run of the list.
    ASSERT_TRUE(waitUntil([&] { return server->log().contains("MailGetInbox"); }));
    alice->settings.PerformList = {QStringLiteral("/join ") + onJoinRoom};
    alice->settings.autojoin = 1;
  }
  if (row.roomMinimised) {
    alice->windows->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::RoomLink);
    ASSERT_TRUE(alice->hasUsers(QStringLiteral("Lobby"), {"Alice"})) << server->log().toStdString();
    // Minimised once on screen, as the member sees it: Qt may still hold an
    // activation for the window's mapping, which sent after the minimising
    // would bring the window back.
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(alice->room()); }));
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    alice->room()->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !xdesktop::onScreen(alice->room()); }));
  }
  if (row.tableBehind) {
    Game *table = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTable(&table));
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(table); }));
  }
  QWidget *window = nullptr;
  std::function<QString()> inputText;
  std::function<bool(const QString &)> refusedAloud;
  // What the server hears before a line typed.
  QString lead;
  QString message;
  if (console) {
    ChatDB *db = alice->windows->console();
    window = db;
    ASSERT_NO_FATAL_FAILURE(typeIn(db, db->input()));
    inputText = [db] { return db->input()->text(); };
    refusedAloud = [db](const QString &line) {
      return db->outputText().contains(
          QStringLiteral("Not sent, the connection is down (Up brings it back): ") + line);
    };
    lead = QStringLiteral("/");
    message = QStringLiteral("SessionCommand");
  } else if (row.line == Line::Room) {
    const QString lobby = QStringLiteral("Lobby");
    alice->windows->JoinRoom(lobby, RoomDirectory::JoinAsk::RoomLink);
    ASSERT_TRUE(alice->hasUsers(lobby, {"Alice"})) << server->log().toStdString();
    ChatRoom *rooms = alice->room();
    const int index = rooms->FindRoomTab(lobby).value_or(0);
    window = rooms;
    ASSERT_NO_FATAL_FAILURE(typeIn(rooms, rooms->input(index)));
    inputText = [rooms, index] { return rooms->input(index)->text(); };
    // Back on the link but not yet in the room again, the room says that.
    refusedAloud = [rooms, index](const QString &line) {
      const auto &lines = rooms->view(index)->page().lines();
      return std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
        return l.contains(QStringLiteral("Not sent, ")) &&
               l.contains(QStringLiteral(" (Up brings it back): ") + line);
      });
    };
    lead = lobby + u':';
    message = QStringLiteral("RoomSay");
  } else {
    // Bob is online: the server sends no notice for each line.
    bob = std::make_unique<Bot>(server->port(), QStringLiteral("Bob"));
    ASSERT_TRUE(bob->signedOn());
    ChatPM *pm = alice->windows->pm();
    pm->OpenPMTab(QStringLiteral("Bob"));
    window = pm;
    ASSERT_NO_FATAL_FAILURE(typeIn(pm, pm->input(pm->selectedSlot())));
    inputText = [pm] { return pm->input(pm->selectedSlot())->toPlainText(); };
    refusedAloud = [pm](const QString &line) {
      const auto &lines = pm->view(pm->selectedSlot())->page().lines();
      return std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
        return l.contains(QStringLiteral("Not sent, the connection is down (Up brings it back): ") + line);
      });
    };
    lead = QStringLiteral("Bob:");
    message = QStringLiteral("PmSend");
  }
  const auto heard = [&] {
    QStringList out;
    for (const QString &text : sent(server->log(), message))
      if (text.startsWith(lead + QStringLiteral("line-"))) out << text;
    return out;
  };

  Typed typed;
  // Back, in the room typed in and the room the on-join commands open, if any.
  const auto back = [&] {
    return alice->session.LoggedIn &&
           ((row.line != Line::Room && !row.roomMinimised) ||
            alice->users(QStringLiteral("Lobby")).contains(QStringLiteral("Alice"))) &&
           (onJoinRoom.isEmpty() || alice->users(onJoinRoom).contains(QStringLiteral("Alice")));
  };
  ASSERT_NO_FATAL_FAILURE(typeThroughADrop(QStringLiteral("line-"), back, 2, &typed, row.killed, row.downMs));
  EXPECT_EQ(focused(), window) << "the window lost the keyboard";
  if (row.tableBehind) {
    // The box that says the table went came without a key of the window's.
    const QMessageBox *told = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w);
            box && box->isVisible() && box->text().contains(kTable))
          told = box;
      return told != nullptr;
    })) << "nothing says why the table went";
    if (told && xdesktop::syncWithWindowManager() &&
        xdesktop::frameOnScreen(told).intersects(xdesktop::frameOnScreen(window))) {
      EXPECT_TRUE(xdesktop::stackedAbove(told, window)) << "the box is under the window typed in";
    }
  }
  if (row.roomMinimised) {
    EXPECT_TRUE(alice->room()->isMinimized()) << "the rejoin brought the room window back";
  }
  if (row.killed && alice->room()) {
    // The frame the crash cut short is shown nowhere, whole or in part.
    ChatRoom *rooms = alice->room();
    const auto &lines = rooms->view(rooms->FindRoomTab(QStringLiteral("Lobby")).value_or(0))->page().lines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const QString &l) {
      return l.contains(QStringLiteral("cut in the")) || l.contains(QStringLiteral("this line"));
    }));
  }
  const QStringList all = typed.before + typed.down + typed.after;
  EXPECT_TRUE(waitUntil([&] { return heard().size() >= typed.before.size() + typed.after.size(); }));
  QStringList fates;
  QString lastRefused;
  for (const QString &line : all) {
    const bool sentAlone = heard().count(lead + line) == 1;
    const bool refused = refusedAloud(console ? u'/' + line : line);
    if (refused) lastRefused = line;
    fates << line + u'=' + (sentAlone && !refused ? u's' : !sentAlone && refused ? u'r' : u'?');
  }
  EXPECT_FALSE(fates.join(u',').contains(u'?')) << fates.join(u',').toStdString();
  // Nothing else went: no two lines run together.
  for (const QString &text : heard()) EXPECT_TRUE(all.contains(text.mid(lead.size()))) << text.toStdString();
  for (const QString &line : typed.before + typed.after) EXPECT_TRUE(heard().contains(lead + line));
  ASSERT_FALSE(lastRefused.isEmpty()) << "no line was refused while the link was down";
  if (row.line == Line::Conversation) {
    // The conversation says so itself, not as the console.
    ChatPM *pm = alice->windows->pm();
    for (const QString &l : pm->view(pm->selectedSlot())->page().lines()) {
      if (l.contains(QStringLiteral("Not sent"))) {
        EXPECT_FALSE(l.contains(QStringLiteral("Console:"))) << l.toStdString();
      }
    }
  }

  // Up brings the last refused line back, past the lines sent after it
  // where the history keeps those too; Enter sends it.
  const QString want = console ? u'/' + lastRefused : lastRefused;
  bool brought = false;
  for (qsizetype i = all.indexOf(lastRefused); i < all.size() && !brought; ++i) {
    const QString shown = inputText();
    ASSERT_TRUE(keyboard.pressUp());
    if (!waitUntil([&] { return inputText() != shown; })) break;
    brought = inputText() == want;
  }
  EXPECT_TRUE(brought) << inputText().toStdString() << "; " << fates.join(u',').toStdString();
  const qsizetype before = heard().size();
  type(QStringLiteral("\n"));
  EXPECT_TRUE(waitUntil([&] { return heard().size() > before; }));
  EXPECT_EQ(heard().value(before).toStdString(), (lead + lastRefused).toStdString());
  xdesktop::snapshot(QStringLiteral("drop-") + QLatin1String(row.name));
}

INSTANTIATE_TEST_SUITE_P(Rows, LinesTypedWhileTheLinkIsDown, ::testing::ValuesIn(kInputLineRows),
                         [](const ::testing::TestParamInfo<InputLineRow> &info) {
                           return std::string(info.param.name);
                         });
