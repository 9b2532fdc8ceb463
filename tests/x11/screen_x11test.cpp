// The program's windows where a member sees them, on an X11 desktop with a
// window manager: the buddy tooltip that must not outstay the buddy list,
// windows that keep the place the member left them at, windows that open
// inside the screen and boxes whose titles show whole. The windows are the
// ones the window registry makes, wired as the program wires them.

#include "app/connectionlife.h"
#include "directconnect/toolbarlook.h"
#include "directconnect/transferprogress.h"
#include "foundation/clock.h"
#include "foundation/downloadformat.h"
#include "foundation/settingsstore.h"
#include "foundation/twips.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/chatupdate.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/magnetichook.h"
#include "foundation/windows/notices.h"
#include "mainwindow/windows/chatbuddylisttooltip.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "poker/tablefixture.h"
#include "poker/tablemodel.h"
#include "poker/windows/game.h"
#include "poker/windows/gamelist.h"
#include "poker/windows/tablelayout.h"
#include "poker/windows/tablelobby.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/linktoolbar.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatroom.h"
#include "support/memberclient.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/treeclicks.h"
#include "x11/xdesktop.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace {

using xdesktop::dragBy;
using xdesktop::kSnapQuietMs;
using xdesktop::rectText;

class Screen : public xdesktop::DesktopTest {
 protected:
  // Alice's client, its messages wired to its windows, no server needed.
  std::unique_ptr<MemberClient> client() {
    auto alice = std::make_unique<MemberClient>(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
    alice->net->wire(*alice->windows);
    alice->session.MyNick = QStringLiteral("Alice");
    return alice;
  }

  // Shown and framed by the window manager, which has handled every request.
  static bool shown(QWidget *w) {
    w->show();
    return waitUntil([w] { return xdesktop::wmState(w) == 1 && xdesktop::onScreen(w); }, 10000) &&
           xdesktop::syncWithWindowManager();
  }

  static QPoint corner(const QWidget *w) { return xdesktop::frameOnScreen(w).topLeft(); }

  TempHome home;
};

void storeCorner(const QString &name, QPoint corner) {
  SettingsStore::write(QStringLiteral("Sizes"), name + QStringLiteral(".left"),
                       QString::number(twips::fromPixels(corner.x())));
  SettingsStore::write(QStringLiteral("Sizes"), name + QStringLiteral(".top"),
                       QString::number(twips::fromPixels(corner.y())));
}

// Alice's main window on screen with Ann in her buddy list, the pointer over
// Ann and her tooltip up.
struct HoveredBuddy {
  std::unique_ptr<MemberClient> alice;
  ChatMain *main = nullptr;
  ChatBuddylistTooltip *tooltip = nullptr;
  QWidget other;  // a window that was open before: its showing hides nothing

  bool setUp(std::unique_ptr<MemberClient> client) {
    // The pointer rests while the windows open, so the snapping takes no
    // placement for a drag.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    alice = std::move(client);
    alice->session.LoggedIn = true;
    main = alice->windows->main();
    alice->net->dispatcher.DispatchServerPacket(2, 12, "work.ann:");
    alice->net->dispatcher.DispatchServerPacket(2, 13, "+;work.ann;True;False;False;1.0;lunch");
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 100);
    other.move(900, 700);
    other.show();
    main->resize(300, 500);
    main->move(100, 100);
    main->show();
    main->activateWindow();
    if (!waitUntil([this] { return main->isActiveWindow() && xdesktop::onScreen(main); }, 10000))
      return false;
    QTest::qWait(kSnapQuietMs);
    return hover();
  }
  bool hover() {
    QTreeWidget *tree = main->buddyTree();
    QTreeWidgetItem *ann = main->buddyItem(QStringLiteral("ann"));
    if (!ann) return false;
    // The pointer over Ann, and the move the tree sees: Qt drops a move to
    // where it saw the pointer last, which an earlier case may have left.
    const QPoint inView = tree->visualItemRect(ann).center();
    const QPoint over = tree->viewport()->mapToGlobal(inView);
    QCursor::setPos(over);
    waitUntil([&] { return QCursor::pos() == over; }, 1000);
    QMouseEvent move(QEvent::MouseMove, inView, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    tooltip = alice->windows->buddyTooltip();
    return waitUntil([this] { return tooltip->isVisible(); }, 5000);
  }
};

}  // namespace

// The tooltip goes with the pointer leaving the tree, with the main window
// going out of sight or out of use, and with another window of ours opening
// over it; it never floats on over other windows.
TEST_F(Screen, TheBuddyTooltipGoesWithThePointerAndTheBuddyList) {
  const struct {
    const char *what;
    std::function<void(HoveredBuddy &)> act;
  } cases[] = {
      {"the pointer leaves the main window",
       [](HoveredBuddy &h) { QCursor::setPos(h.main->frameGeometry().topRight() + QPoint(150, 60)); }},
      {"the main window is hidden to the tray", [](HoveredBuddy &h) { h.main->close(); }},
      {"the main window is minimised", [](HoveredBuddy &h) { xdesktop::iconify(h.main); }},
      {"another window takes the focus",
       [](HoveredBuddy &h) {
         h.other.raise();
         h.other.activateWindow();
       }},
      {"a double click opens the private-message window over it",
       [](HoveredBuddy &h) {
         doubleClickItem(h.main->buddyTree(), h.main->buddyItem(QStringLiteral("ann")));
       }},
      {"a message opens the private-message window while another window is in use",
       [](HoveredBuddy &h) {
         h.other.activateWindow();
         if (!waitUntil([&] { return h.other.isActiveWindow(); }, 5000) || !h.hover()) return;
         h.alice->net->dispatcher.DispatchServerPacket(2, 8, "ann:are you there?");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HoveredBuddy h;
    ASSERT_TRUE(h.setUp(client())) << "no tooltip over the buddy";
    c.act(h);
    EXPECT_TRUE(waitUntil([&] { return !h.tooltip->isVisible(); }, 3000)) << "the tooltip stayed";
    EXPECT_FALSE(xdesktop::onScreen(h.tooltip));
  }
}

// Windows with no stored placement open where the window manager puts them;
// moved by the member, they come back there when shown again (the main
// window from the tray, the settings window after Cancel, the login window
// after signing off) and at the next run.
TEST_F(Screen, WindowsComeBackWhereTheMemberLeftThem) {
  qputenv("NOTIBAR_TRAY", "fake");
  const struct {
    const char *what;
    QPoint spot;
    std::function<QWidget *(MemberClient &)> open;
    // Out of sight as the member sends it, and back.
    std::function<void(MemberClient &, QWidget *)> away, back;
  } kinds[] = {
      {"the main window, to the tray and back", QPoint(378, 179),
       [](MemberClient &a) -> QWidget * {
         a.session.LoggedIn = true;
         a.windows->tray()->LoadTray();
         return a.windows->main();
       },
       [](MemberClient &, QWidget *w) { xdesktop::iconify(w); },
       [](MemberClient &a, QWidget *) { a.windows->main()->TrayLeftDown(); }},
      {"the settings window, cancelled and opened again", QPoint(200, 100),
       [](MemberClient &a) -> QWidget * { return a.windows->config(); },
       [](MemberClient &, QWidget *w) { w->close(); },
       [](MemberClient &a, QWidget *) { a.windows->config()->ShowConfigPage(0); }},
      {"the login window, logged in and signed off", QPoint(260, 310),
       [](MemberClient &a) -> QWidget * { return a.windows->login(); },
       [](MemberClient &a, QWidget *) {
         a.session.LoggedIn = true;
         SaveFormPos(a.windows->login());
         a.windows->login()->Unload();
         a.windows->main()->show();
       },
       [](MemberClient &a, QWidget *) { a.net->life->LogOff(); }},
  };
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
  for (const auto &kind : kinds) {
    SCOPED_TRACE(kind.what);
    std::unique_ptr<MemberClient> alice = client();
    QWidget *window = kind.open(*alice);
    ASSERT_TRUE(shown(window));
    // Moved by the window manager (as a member moves it from the keyboard
    // or a pager: the pointer stays where it rests, so the snapping takes it
    // for no drag). Done once the window manager and the program both know it.
    QTest::qWait(kSnapQuietMs);
    xdesktop::dragTo(window, kind.spot);
    ASSERT_TRUE(waitUntil([&] { return corner(window) == kind.spot && window->pos() == kind.spot; }))
        << "not moved by the member";

    kind.away(*alice, window);
    ASSERT_TRUE(waitUntil([&] { return !xdesktop::onScreen(window); }, 10000));
    kind.back(*alice, window);
    ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(window); }, 10000));
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    EXPECT_EQ(corner(window), kind.spot) << "placed anew when shown again";

    // The run ends with the window on screen; the next one opens it there.
    alice->net->life->ExitApplication(nullptr, false);
    alice = client();
    window = kind.open(*alice);
    ASSERT_TRUE(shown(window));
    EXPECT_EQ(corner(window), kind.spot) << "placed anew at the next run";
  }
  qunsetenv("NOTIBAR_TRAY");
}

// A stored placement that would put a window past an edge of the screen
// opens it wholly inside the screen's available area.
TEST_F(Screen, WindowsOpenWhollyInsideTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *name;
    QPoint stored;
    std::function<QWidget *(MemberClient &)> open;
  } windows[] = {
      {"Game", QPoint(300, area.bottom() - 300),
       [](MemberClient &a) -> QWidget * { return a.windows->OpenTableWindow(); }},
      {"ChatMain", QPoint(area.right() - 40, area.bottom() - 100),
       [](MemberClient &a) -> QWidget * { return a.windows->main(); }},
      {"ChatLogin", QPoint(area.right() - 100, 40),
       [](MemberClient &a) -> QWidget * { return a.windows->login(); }},
      {"ChatConfig", QPoint(20, area.bottom() - 20),
       [](MemberClient &a) -> QWidget * { return a.windows->config(); }},
  };
  for (const auto &kind : windows) {
    SCOPED_TRACE(kind.name);
    storeCorner(QLatin1String(kind.name), kind.stored);
    std::unique_ptr<MemberClient> alice = client();
    QWidget *window = kind.open(*alice);
    ASSERT_TRUE(shown(window));
    const QRect frame = xdesktop::frameOnScreen(window);
    EXPECT_TRUE(area.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    window->hide();
  }
}

// A box is at least as wide as the frame needs for its whole title beside
// the frame's buttons, however short its text.
TEST_F(Screen, MessageBoxesAreWideEnoughForTheirTitles) {
  for (const char *title : {"Attention!", "Tavemo Chat Service", "Error: Lazyness.."}) {
    SCOPED_TRACE(title);
    QPointer<QMessageBox> box = OpenBox(QMessageBox::NoIcon, QLatin1String(title), QStringLiteral("OK"));
    ASSERT_TRUE(shown(box));
    QFont bold = box->font();
    bold.setBold(true);
    // The title in a bold face, the frame's icon and three buttons of at
    // least 16 pixels beside it.
    const int need = QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 4 * 16;
    EXPECT_GE(xdesktop::frameOnScreen(box).width(), need);
    box->close();
  }
}

// The title bar the window manager draws above the window, as a mask: the
// pixels that differ from the bar's own colour in their row.
QImage titleMask(const QWidget *window) {
  const QRect frame = xdesktop::frameOnScreen(window);
  const int height = window->mapToGlobal(QPoint(0, 0)).y() - frame.y();
  const QImage bar = QGuiApplication::primaryScreen()
                         ->grabWindow(0, frame.x(), frame.y(), frame.width(), std::max(1, height))
                         .toImage();
  QImage mask(bar.size(), QImage::Format_Mono);
  mask.fill(0);
  for (int y = 0; y < bar.height(); ++y) {
    QHash<QRgb, int> counts;
    for (int x = 0; x < bar.width(); ++x) ++counts[bar.pixel(x, y)];
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > counts.value(background)) background = it.key();
    for (int x = 0; x < bar.width(); ++x) mask.setPixel(x, y, bar.pixel(x, y) != background);
  }
  return mask;
}

// Whether `part` lies in `mask` at some place, pixel for pixel.
bool holds(const QImage &mask, const QImage &part) {
  for (int dy = 0; dy + part.height() <= mask.height(); ++dy)
    for (int dx = 0; dx + part.width() <= mask.width(); ++dx) {
      bool same = true;
      for (int y = 0; same && y < part.height(); ++y)
        for (int x = 0; same && x < part.width(); ++x)
          same = mask.pixelIndex(dx + x, dy + y) == part.pixelIndex(x, y);
      if (same) return true;
    }
  return false;
}

// The title bar as the window manager draws it for the window in use (it
// draws another for a window out of use): the window in use and the bar the
// same in two looks a moment apart.
QImage activeTitleMask(QWidget *window) {
  window->activateWindow();
  waitUntil([&] { return window->isActiveWindow(); }, 5000);
  QImage last = titleMask(window);
  waitUntil(
      [&] {
        QTest::qWait(50);
        const QImage now = titleMask(window);
        const bool settled = now == last;
        last = now;
        return settled;
      },
      5000);
  return last;
}

// Whether the window manager draws the window's whole title: the title as
// drawn at the window's width is the one drawn when the window is far wider,
// where the title stands in the middle of the bar, clear of the frame's
// icon and buttons.
bool titleShowsWhole(QWidget *window) {
  const QImage asOpened = activeTitleMask(window);
  const int width = window->width();
  window->resize(width + 600, window->height());
  if (!waitUntil([&] { return xdesktop::frameOnScreen(window).width() >= width + 600; }, 5000)) return false;
  const QImage wide = activeTitleMask(window);
  // The title alone: the marked columns of the middle of the wide bar.
  int left = wide.width(), right = -1;
  for (int x = wide.width() / 4; x < wide.width() * 3 / 4; ++x)
    for (int y = 0; y < wide.height(); ++y)
      if (wide.pixelIndex(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  window->resize(width, window->height());
  return right >= left && holds(asOpened, wide.copy(left, 0, right - left + 1, wide.height()));
}

// A prompt shows its whole title in the window manager's frame, however
// short its question.
TEST_F(Screen, PromptsShowTheirWholeTitle) {
  std::unique_ptr<MemberClient> alice = client();
  alice->session.LoggedIn = true;
  const struct {
    const char *title;
    std::function<void(MemberClient &)> open;
  } prompts[] = {
      {"Add New Folder",
       [](MemberClient &a) {
         a.windows->toolWindow(ToolWindow::BuddyEditor, true)
             ->findChild<QAction *>(QStringLiteral("mnuaddfolder"))
             ->trigger();
       }},
      {"Add New Buddy",
       [](MemberClient &a) { a.windows->main()->item(QStringLiteral("mnuaddbuddy"))->trigger(); }},
      {"Join Channel",
       [](MemberClient &a) { a.windows->main()->item(QStringLiteral("joinroom"))->trigger(); }},
      {"New perform command",
       [](MemberClient &a) {
         a.windows->config()->findChild<QPushButton *>(QStringLiteral("Command7"))->click();
       }},
  };
  for (const auto &p : prompts) {
    SCOPED_TRACE(p.title);
    p.open(*alice);
    QInputDialog *prompt = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QInputDialog *>(w); d && d->isVisible()) prompt = d;
      return prompt != nullptr;
    }));
    EXPECT_EQ(prompt->windowTitle(), QLatin1String(p.title));
    ASSERT_TRUE(shown(prompt));
    const int frame = xdesktop::frameOnScreen(prompt).width();
    EXPECT_TRUE(titleShowsWhole(prompt)) << "frame " << frame << " wide";
    prompt->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The installer download, opened as a new version's notice opens it, shows
// its whole caption at the widest percentage it reaches.
TEST_F(Screen, TheInstallerDownloadShowsItsWholeTitle) {
  std::unique_ptr<MemberClient> alice = client();
  ChatUpdate *notice = alice->windows->newVersionNotice();
  notice->ShowNewVersion(QStringLiteral("Tavemo"), QStringLiteral("9.9"),
                         QStringLiteral("http://127.0.0.1:1/setup.exe"));
  notice->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  ChatDownloader *downloader = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<ChatDownloader *>(w); d && d->isVisible()) downloader = d;
    return downloader != nullptr;
  }));
  downloader->setWindowTitle(UpdaterCaption(100));
  ASSERT_TRUE(shown(downloader));
  EXPECT_TRUE(titleShowsWhole(downloader)) << "frame " << xdesktop::frameOnScreen(downloader).width() << " wide";
  downloader->close();
}

// The private-message window at its first width: the member's own typing
// state shows whole, clear of the Send button, in every state it can show.
TEST_F(Screen, ThePrivateMessageWindowShowsTheOwnTypingStateWhole) {
  std::unique_ptr<MemberClient> alice = client();
  ChatPM *pm = alice->windows->pm();
  ASSERT_TRUE(shown(pm));
  auto *own = pm->findChild<QLabel *>(QStringLiteral("Label2"));
  auto *send = pm->findChild<QPushButton *>(QStringLiteral("XPButton4"));
  ASSERT_TRUE(own && send);
  for (const char *text :
       {"My Status: (Entered Text..)", "My Status: (BackSpacing..)", "My Status: (Unknown?)"}) {
    own->setText(QLatin1String(text));
    pm->layout()->activate();
    const QRect label(own->mapTo(pm, QPoint(0, 0)), own->size());
    const QRect button(send->mapTo(pm, QPoint(0, 0)), send->size());
    EXPECT_GE(own->width(), own->fontMetrics().horizontalAdvance(own->text())) << text;
    EXPECT_FALSE(label.intersects(button)) << text;
  }
}

// A conversation at the window's first width with a transfer each way: each
// direction's figures show whole and the file's name gets what they leave,
// the bars giving way first: a long name shortened in its middle with an
// ellipsis still shows its start and its extension, clear of the smiley
// button.
TEST_F(Screen, TheConversationShowsATransfersFiguresWholeAndWhichFileItIs) {
  std::unique_ptr<MemberClient> alice = client();
  alice->session.LoggedIn = true;
  ChatPM *pm = alice->windows->pm();
  pm->OpenPMTab(QStringLiteral("bob"));
  ASSERT_TRUE(shown(pm));
  LinkToolbar *toolbar = pm->toolbar();
  toolbar->showLook(toolbarLook(LinkState::Close, TransferState::Sending, IdleWording::Share));
  constexpr qint64 kGigabyte = 1073741823;
  const struct {
    const char *what;
    TransferCounters counters;
    QString name;
    QStringList shows;  // what the line keeps of the name
  } transfers[] = {
      {"a long name",
       {374865920, 400031744, 12345678, 374865920},
       QStringLiteral(" (holiday.pictures.from.the.mountains.summer.2023.zip)"),
       {QStringLiteral(" (holi"), QStringLiteral(".zip)")}},
      {"a short name", {1024, 4096, 2048, 1024}, QStringLiteral(" (a.txt)"), {QStringLiteral(" (a.txt)")}},
      {"the widest figures",
       {kGigabyte, kGigabyte, 102399990, kGigabyte},
       QStringLiteral(" (setup.exe)"),
       {QStringLiteral(" (s"), QStringLiteral(".exe)")}},
  };
  for (const auto &out : transfers) {
    for (const auto &in : transfers) {
      SCOPED_TRACE(std::string("out: ") + out.what + ", in: " + in.what);
      const ProgressText outText = progressText(out.counters, out.name);
      const ProgressText inText = progressText(in.counters, in.name);
      toolbar->showProgress(out.counters, outText, in.counters, inText);
      QCoreApplication::sendPostedEvents();
      xdesktop::snapshot(QStringLiteral("transfer-%1-%2").arg(QLatin1String(out.what), QLatin1String(in.what)),
                         QRect(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size()));
      const QRect smiley(toolbar->smileyButton()->mapTo(toolbar, QPoint(0, 0)),
                         toolbar->smileyButton()->size());
      for (const auto &[label, text, shows] : {std::tuple{toolbar->outText(), outText, out.shows},
                                               std::tuple{toolbar->inText(), inText, in.shows}}) {
        const QString shown = label->text();
        const std::string seen = shown.toStdString();
        EXPECT_TRUE(shown.startsWith(text.figures + shows.first())) << seen;
        EXPECT_TRUE(shown.endsWith(shows.last())) << seen;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << seen;
        EXPECT_FALSE(QRect(label->mapTo(toolbar, QPoint(0, 0)), label->size()).intersects(smiley)) << seen;
        if (shown != text.whole()) {
          EXPECT_TRUE(shown.contains(QChar(0x2026))) << seen;
        }
      }
    }
  }
}

// The room window beside the buddy list travels with it, and stops with it
// where one of them meets the edge of the screen's available area; a room
// window lying over the buddy list, however they line up, stays where it is.
TEST_F(Screen, AGluedMoveKeepsEveryWindowOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *what;
    bool beside;  // the room window's left edge on the main window's right edge, else on its left edge
    int below;    // the room window's top below the main window's
  } layouts[] = {
      {"the room window's left edge on the main window's right edge", true, 40},
      {"the room window over the main window, both at the screen's left edge", false, 150},
  };
  for (const auto &layout : layouts) {
    SCOPED_TRACE(layout.what);
    QCursor::setPos(area.bottomRight());
    std::unique_ptr<MemberClient> alice = client();
    ChatMain *main = alice->windows->main();
    ChatRoom *room = alice->windows->room();
    main->resize(280, 500);
    ASSERT_TRUE(shown(main));
    // Placed by the window manager, not dragged by the member: the pointer
    // rests, and the snapping has seen the end of any move it took for one.
    QTest::qWait(kSnapQuietMs);
    xdesktop::dragTo(main, area.topLeft());
    // There once the program knows it too: the room window opens beside it.
    ASSERT_TRUE(waitUntil(
        [&] { return corner(main) == area.topLeft() && main->frameGeometry().topLeft() == area.topLeft(); }));
    const QRect mainFrame = xdesktop::frameOnScreen(main);
    room->resize(500, 400);
    ASSERT_TRUE(shown(room));
    QTest::qWait(kSnapQuietMs);
    const QPoint roomStart =
        mainFrame.topLeft() + QPoint(layout.beside ? mainFrame.width() : 0, layout.below);
    xdesktop::dragTo(room, roomStart);
    ASSERT_TRUE(waitUntil([&] { return corner(room) == roomStart; }));
    QTest::qWait(kSnapQuietMs);
    main->Magnet()->CheckGlueing();
    ASSERT_EQ(main->Magnet()->magnet().isGlued(reinterpret_cast<cMagneticWnd::Handle>(room)), layout.beside);

    // Down and to the right, the pointer all but at the screen's corner.
    dragBy(main, QPoint(50, 45), 22);
    const QRect roomFrame = xdesktop::frameOnScreen(room);
    const QRect mainMoved = xdesktop::frameOnScreen(main);
    if (layout.beside) {
      EXPECT_TRUE(area.contains(roomFrame)) << "room window at " << rectText(roomFrame).toStdString();
      EXPECT_TRUE(area.contains(mainMoved)) << "main window at " << rectText(mainMoved).toStdString();
      EXPECT_EQ(roomFrame.topLeft() - mainMoved.topLeft(), roomStart - mainFrame.topLeft()) << "came apart";
      EXPECT_TRUE(roomFrame.right() == area.right() || roomFrame.bottom() == area.bottom() ||
                  mainMoved.bottom() == area.bottom())
          << "stopped short of the edge";
    } else {
      EXPECT_EQ(roomFrame.topLeft(), roomStart) << "carried along";
    }
    alice->net->life->ExitApplication(nullptr, false);
  }
}

// On a fresh data folder the room window, opened by the first room joined,
// opens beside the buddy list, edge to edge and glued to it as the
// snapping glues windows, wherever the buddy list stands: nothing of either
// lies under the other.
TEST_F(Screen, TheFirstRoomWindowOpensBesideTheBuddyListGluedToIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *what;
    std::optional<QPoint> mainAt;  // none: where the window manager put it
  } layouts[] = {
      {"the buddy list where the window manager put it", std::nullopt},
      {"the buddy list at the screen's left edge", area.topLeft() + QPoint(0, 100)},
      {"the buddy list at the screen's right edge", QPoint(area.right() - 300, area.top() + 60)},
  };
  for (const auto &layout : layouts) {
    SCOPED_TRACE(layout.what);
    TempHome fresh;
    QCursor::setPos(area.bottomRight());
    std::unique_ptr<MemberClient> alice = client();
    alice->session.LoggedIn = true;
    ChatMain *main = alice->windows->main();
    ASSERT_TRUE(shown(main));
    QTest::qWait(kSnapQuietMs);
    if (layout.mainAt) {
      const QPoint spot(
          std::min(layout.mainAt->x(), area.right() + 1 - xdesktop::frameOnScreen(main).width()),
          layout.mainAt->y());
      xdesktop::dragTo(main, spot);
      ASSERT_TRUE(waitUntil([&] { return corner(main) == spot && main->frameGeometry().topLeft() == spot; }));
      QTest::qWait(kSnapQuietMs);
    }
    const QRect mainBefore = xdesktop::frameOnScreen(main);
    ASSERT_EQ(alice->windows->loadedRoom(), nullptr);
    alice->net->dispatcher.DispatchServerPacket(2, 4, "Tavemo General Chat");
    ChatRoom *room = alice->windows->loadedRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(waitUntil([&] { return xdesktop::wmState(room) == 1 && xdesktop::onScreen(room); }, 10000));
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    const auto handle = reinterpret_cast<cMagneticWnd::Handle>(room);
    EXPECT_TRUE(waitUntil([&] { return main->Magnet()->magnet().isGlued(handle); }, 5000)) << "not glued";
    const QRect roomFrame = xdesktop::frameOnScreen(room);
    const QRect mainFrame = xdesktop::frameOnScreen(main);
    const std::string where = xdesktop::expectBeside(roomFrame, mainFrame, area);
    // The buddy list stays where the member put it when a side has room.
    if (layout.mainAt) {
      EXPECT_EQ(mainFrame, mainBefore) << where;
    }
    alice->net->life->ExitApplication(nullptr, false);
  }
}

// The room list with a room of every kind, and the table list: every kind
// shows whole in the "Type" column, and the columns fill the list to its
// right edge with no empty column beside them, at any width.
TEST_F(Screen, TheListsShowEveryKindWholeAndLeaveNoEmptyColumn) {
  std::unique_ptr<MemberClient> alice = client();
  alice->session.LoggedIn = true;
  QByteArray rooms;
  int n = 0;
  for (const char *users : {"12", "0"})
    for (const char *member : {"True", "False"})
      for (const char *locked : {"True", "False"})
        rooms += QByteArray(users) + '\x01' + "Room " + QByteArray::number(++n) + '\x01' + locked + '\x01' +
                 "a topic" + '\x01' + member + '\x02';
  ChatJoin *roomList = alice->windows->roomList();
  roomList->FillRoomList(in::RoomListing::parse(rooms).value.value());
  gameList *tableList = alice->windows->tableLobby()->tableList();
  tableList->FillTableList(
      in::TableListing::parse(QByteArray("3\x01") + "Ann's Table\x01" + "Friendly\x01" + "False")
          .value.value()
          .rows);
  for (ListDialog *dialog : {static_cast<ListDialog *>(roomList), static_cast<ListDialog *>(tableList)}) {
    SCOPED_TRACE(dialog->objectName().toStdString());
    ASSERT_TRUE(shown(dialog));
    QTreeView *list = dialog->list();
    const int opened = dialog->width();
    // Down to where the other columns leave the one that fills too little.
    for (const int width : {opened, opened + 300, 480}) {
      dialog->resize(width, dialog->height());
      EXPECT_TRUE(waitUntil([&] { return list->header()->length() == list->viewport()->width(); }))
          << "columns " << list->header()->length() << " wide in a list " << list->viewport()->width()
          << " wide, the window " << width;
      if (dialog != roomList) continue;
      for (int row = 0; row < dialog->rowCount(); ++row) {
        const QModelIndex cell = list->model()->index(row, rooms::kTypeColumn);
        QStyleOptionViewItem option;
        option.initFrom(list);
        EXPECT_LE(list->itemDelegate()->sizeHint(option, cell).width(), list->columnWidth(rooms::kTypeColumn))
            << cell.data().toString().toStdString() << " cut";
      }
    }
    dialog->hide();
  }
}

// A full table in the middle of a hand, every player's last action
// showing: no action caption, dealer button or blind marker lies over a
// seat's plate, cards the table shows, the chips or another caption, and
// each name stands whole on its plate's light strip.
TEST_F(Screen, TheTableCoversNothingAPlayerNeeds) {
  std::unique_ptr<MemberClient> alice = client();
  alice->session.LoggedIn = true;
  const char *names[] = {"Alexandra",  "Bartholomew", "Christopher", "Alice",
                         "Evangeline", "Fitzgerald",  "Gwendolyn",   "Maximilian"};
  QList<QByteArray> seats;
  for (int s = 1; s <= poker::kSeats; ++s) seats << seatRecord(names[s - 1], s, 123456);
  const auto receive = [&](int subtype, const QList<QByteArray> &fields) {
    alice->net->dispatcher.DispatchServerPacket(7, subtype, joined(fields, '\x01'));
  };
  receive(1, {"T1", "A friendly game", joined(seats, '\x03'), "0", "1500", "0"});
  ASSERT_EQ(alice->windows->loadedTables().size(), 1);
  Game *table = alice->windows->loadedTables().first();
  ASSERT_TRUE(shown(table));
  struct NormalClock {
    ~NormalClock() { Clock::setScale(1.0); }
  } normalAfterwards;
  Clock::setScale(0.02);  // the deal's pauses
  receive(6, {"T1", "1", "14", "0", "3"});
  ASSERT_TRUE(waitUntil([&] {
    for (int slot = 1; slot <= 2 * poker::kSeats; ++slot)
      if (table->model().cards[slot].shown == 0) return false;
    return true;
  }));
  Clock::setScale(1.0);
  receive(7, {"T1", "1", "27", "40", "13"});
  for (const char *name : names) receive(9, {"T1", "5000", name, "All In"});
  // and each player says something
  for (const char *name : names) receive(5, {"T1", name, "Good luck"});
  QCoreApplication::sendPostedEvents();

  // What a player needs to see, where the felt paints it: the plates, the
  // cards dealt and turned, the markers, the frame round the cards of the
  // seat whose turn it is, and the piles of chips as high as they stack.
  const poker::TableModel &model = table->model();
  QList<std::pair<QString, QRect>> needed;
  for (int s = 1; s <= poker::kSeats; ++s) {
    needed.append({QStringLiteral("seat %1's plate").arg(s), tablelayout::seatPlate(s)});
    needed.append({QStringLiteral("seat %1's marker").arg(s), tablelayout::marker(s)});
    needed.append({QStringLiteral("seat %1's turn mark").arg(s), tablelayout::turnMark(s)});
  }
  for (int slot = 1; slot <= poker::kCardSlots; ++slot)
    if (model.cards[slot].shown != 0)
      needed.append({QStringLiteral("card %1").arg(slot), tablelayout::cardSlot(slot)});
  for (int slot = 1; slot <= 50; ++slot) {
    const QPoint pile = tablelayout::pileSlot(slot);
    const int rise = 9 * tablelayout::kChipStep;
    needed.append({QStringLiteral("chip pile %1").arg(slot),
                   QRect(pile - QPoint(0, rise), QSize(tablelayout::kChip, tablelayout::kChip + rise))});
  }
  const auto *pot = table->findChild<QLabel *>(QStringLiteral("Label1"));
  ASSERT_NE(pot, nullptr);
  needed.append({QStringLiteral("the pot"), pot->geometry()});
  for (int s = 1; s <= poker::kSeats; ++s) {
    const auto *caption = table->findChild<QLabel *>(QStringLiteral("Action_%1").arg(s));
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->isVisible());
    EXPECT_GE(caption->width(), caption->sizeHint().width()) << "seat " << s << "'s caption cut";
    needed.append({QStringLiteral("seat %1's caption").arg(s), caption->geometry()});
  }
  for (int s = 1; s <= poker::kSeats; ++s) {
    const auto *bubble = table->findChild<QWidget *>(QStringLiteral("Image1_%1").arg(s));
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(bubble->isVisible()) << "seat " << s;
    needed.append({QStringLiteral("seat %1's bubble").arg(s), bubble->geometry()});
  }
  for (qsizetype i = 0; i < needed.size(); ++i) {
    const bool marker = needed[i].first.endsWith(QLatin1String("marker"));
    const bool caption = needed[i].first.endsWith(QLatin1String("caption"));
    const bool bubble = needed[i].first.endsWith(QLatin1String("bubble"));
    if (!marker && !caption && !bubble) continue;
    for (qsizetype j = 0; j < needed.size(); ++j)
      EXPECT_TRUE(i == j || !needed[i].second.intersects(needed[j].second))
          << needed[i].first.toStdString() << " over " << needed[j].first.toStdString();
  }
  for (int s = 1; s <= poker::kSeats; ++s) {
    const auto *name = table->findChild<QLabel *>(QStringLiteral("Label2_%1").arg(s));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(tablelayout::nameStrip(s).contains(name->geometry()))
        << names[s - 1] << "'s name off its strip";
  }
  table->close();
}

// What a pixel of the widget as shown looks like.
QColor pixelOf(QWidget *w, QPoint at) {
  return w->grab().toImage().pixelColor(at);
}

// A flood meter with nothing sent, and the profile editor's length meter
// with nothing typed, is a framed, filled groove, not a blank field; sending
// or typing fills it. The profile window's bar is out of sight while nothing
// loads.
TEST_F(Screen, MetersDoNotPassForEmptyTextFields) {
  std::unique_ptr<MemberClient> alice = client();
  const struct {
    QWidget *window;
    const char *meter;
  } meters[] = {
      {alice->windows->room(), "Flooder"},
      {alice->windows->pm(), "Flooder"},
      {alice->windows->updateProfile(), "ProgressBar2"},
  };
  for (const auto &[window, meter] : meters) {
    SCOPED_TRACE(window->objectName().toStdString());
    ASSERT_TRUE(shown(window));
    auto *bar = window->findChild<QProgressBar *>(QLatin1String(meter));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->minimum());
    const QPoint middle(bar->width() / 2, bar->height() / 2);
    const QColor groove = pixelOf(bar, middle);
    EXPECT_NE(groove, bar->palette().color(QPalette::Base)) << "an empty field's white";
    EXPECT_NE(pixelOf(bar, QPoint(0, bar->height() / 2)), groove) << "no frame";
    bar->setValue(bar->maximum());
    EXPECT_NE(pixelOf(bar, middle), groove) << "not filled";
    window->hide();
  }
  alice->windows->ShowProfile(QStringLiteral("ann"), QStringLiteral("<p>Ann's page</p>"));
  ChatProfile *profile = alice->windows->loadedProfile(QStringLiteral("ann"));
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(shown(profile));
  auto *bar = profile->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible()) << "an empty bar while nothing loads";
}
