// The program's windows on an X11 desktop with a window manager, checked
// against what the X server and the window manager say: minimising to the
// tray, coming back, and reopening where they were left.

#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/downloadformat.h"
#include "foundation/downloadserver.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/twips.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/chaterror.h"
#include "foundation/windows/formpos.h"
#include "mainwindow/windows/chatmain.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "x11/xdesktop.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class Desktop : public xdesktop::DesktopTest {
 protected:
  void TearDown() override { qunsetenv("NOTIBAR_TRAY"); }

  // Shown and framed by the window manager.
  static bool managed(const QWidget *w) { return xdesktop::wmState(w) == 1 && xdesktop::onScreen(w); }

  TempHome home;
  Session session;
};

void storePosition(const QString &name, QPoint corner) {
  SettingsStore::write(QStringLiteral("Sizes"), name + QStringLiteral(".left"),
                       QString::number(twips::fromPixels(corner.x())));
  SettingsStore::write(QStringLiteral("Sizes"), name + QStringLiteral(".top"),
                       QString::number(twips::fromPixels(corner.y())));
}

// The two windows the tray hides: the login window and the main window.
struct Minimisable {
  const char *name;
  std::function<std::unique_ptr<QWidget>(Session &, bool tray)> make;
};

const Minimisable kMinimisable[] = {
    {"ChatLogin",
     [](Session &, bool tray) -> std::unique_ptr<QWidget> {
       auto login = std::make_unique<ChatLogin>();
       login->setTrayPresent([tray] { return tray; });
       return login;
     }},
    {"ChatMain",
     [](Session &session, bool tray) -> std::unique_ptr<QWidget> {
       if (tray) qputenv("NOTIBAR_TRAY", "fake");
       session.LoggedIn = true;
       auto main = std::make_unique<ChatMain>(&session);
       main->LoadTray();  // as the program does once its first window is up
       return main;
     }},
};

}  // namespace

// Minimised by the member (the window manager's button or a task bar), the
// window leaves the screen whole with a tray to come back from (no frame
// left behind, nothing mapped that the program believes hidden) and comes
// back from the tray in its normal state, again and again. Every wait is on
// what the X server and the window manager report, so it holds however fast
// they answer.
TEST_F(Desktop, MinimisedToTheTrayTheWindowLeavesTheScreenCleanlyAndComesBackRestored) {
  for (const Minimisable &kind : kMinimisable) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<QWidget> window = kind.make(session, true);
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      window->show();
      ASSERT_TRUE(waitUntil([&] { return managed(window.get()); }, 10000));
      // Qt reads the window's state when it handles each change and drops
      // one that matches the state it last reported: minimised before Qt
      // has handled its coming back, the window would look unchanged to it.
      // The test acts far sooner than a member could, so Qt catches up first.
      ASSERT_TRUE(xdesktop::syncWithWindowManager());

      xdesktop::MapWatch watch(window.get());
      xdesktop::iconify(window.get());
      ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 10000))
          << "window manager state " << xdesktop::wmState(window.get()) << ", net state "
          << xdesktop::netWmState(window.get()).toStdString() << ", widget state "
          << int(window->windowState()) << ", window state " << int(window->windowHandle()->windowState());
      ASSERT_TRUE(waitUntil([&] { return xdesktop::wmState(window.get()) == 0; }, 10000)) << "not withdrawn";
      // Nothing of it mapped once the window manager has handled everything
      // asked of it so far.
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      EXPECT_FALSE(xdesktop::onScreen(window.get())) << "a frame or the window stayed on screen";
      EXPECT_EQ(xdesktop::wmState(window.get()), 0) << "not withdrawn";
      EXPECT_EQ(watch.maps(), 0) << "came back on screen on its way to the tray";

      // The tray's left click shows it again.
      window->show();
      ASSERT_TRUE(waitUntil([&] { return managed(window.get()); }, 10000));
      EXPECT_FALSE(window->isMinimized());
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      EXPECT_EQ(xdesktop::wmState(window.get()), 1);
      EXPECT_FALSE(window->isMinimized());
    }
  }
}

// Without a tray to come back from, a minimised window stays minimised, on
// the task bar.
TEST_F(Desktop, WithoutATrayAMinimisedWindowStaysReachable) {
  qputenv("NOTIBAR_TRAY", "none");
  for (const Minimisable &kind : kMinimisable) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<QWidget> window = kind.make(session, false);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return managed(window.get()); }, 10000));
    // Qt may still hold an activation for the window's mapping; sent after
    // the minimising, it would bring the window back.
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return xdesktop::wmState(window.get()) == 3; }, 10000)) << "not iconified";
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(xdesktop::wmState(window.get()), 3);
  }
}

// Each window that restores its placement opens where it was left, under a
// window manager that would otherwise place it where it likes, and the main
// window stays there when it is hidden and shown again at the next login.
TEST_F(Desktop, WindowsReopenWhereTheyWereLeft) {
  ErrorLog log;
  const struct {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
  } windows[] = {
      {"ChatLogin", [] { return std::make_unique<ChatLogin>(); }},
      {"ChatMain", [this] { return std::make_unique<ChatMain>(&session); }},
      {"ChatError", [&log] { return std::make_unique<ChatError>(&log); }},
      {"ChatSrvMSG", [] { return std::make_unique<ChatSrvMSG>(); }},
  };
  for (const auto &kind : windows) {
    SCOPED_TRACE(kind.name);
    for (const QPoint corner : {QPoint(50, 352), QPoint(300, 200)}) {
      storePosition(QLatin1String(kind.name), corner);
      std::unique_ptr<QWidget> window = kind.make();
      window->show();
      ASSERT_TRUE(waitUntil([&] { return managed(window.get()); }, 10000));
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      EXPECT_EQ(xdesktop::frameOnScreen(window.get()).topLeft(), corner);

      // Logged off and on again: stored, hidden, shown.
      SaveFormPos(window.get());
      window->hide();
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      window->show();
      ASSERT_TRUE(waitUntil([&] { return managed(window.get()); }, 10000));
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      EXPECT_EQ(xdesktop::frameOnScreen(window.get()).topLeft(), corner) << "moved by a hide and show";
      SaveFormPos(window.get());
      window.reset();

      // Made anew from what it stored.
      window = kind.make();
      window->show();
      ASSERT_TRUE(waitUntil([&] { return managed(window.get()); }, 10000));
      ASSERT_TRUE(xdesktop::syncWithWindowManager());
      EXPECT_EQ(xdesktop::frameOnScreen(window.get()).topLeft(), corner) << "reopened elsewhere";
    }
  }
}

// The installer download at its default size, framed by the window manager:
// every row shows whole with the widest values a download writes, and the
// frame's title with the longest state.
TEST_F(Desktop, TheInstallerDownloadShowsEveryRowWhole) {
  ChatDownloader window;
  window.show();
  ASSERT_TRUE(waitUntil([&] { return managed(&window); }, 10000));
  const QString bytes = FormatBytes(100LL * 1024 * 1024 * 1024);
  const QString time = ConvertTime(999 * 3600 + 59 * 60 + 59);
  const struct {
    const char *caption;
    const char *value;
    QString text;
  } rows[] = {{"Label2", "lblSize", bytes},
              {"Label3", "lblRecieve", bytes},
              {"Label4", "lblSpeed", SpeedText(99999.99)},
              {"Label6", "lblElapsed", time},
              {"Label5", "lblRemaining", time}};
  for (const auto &row : rows) window.findChild<QLabel *>(QLatin1String(row.value))->setText(row.text);
  auto *frame = window.findChild<QGroupBox *>(QStringLiteral("Frame1"));
  ASSERT_NE(frame, nullptr);
  frame->setTitle(QStringLiteral("File Download Status: Connection Pending"));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  for (const auto &row : rows) {
    for (const char *name : {row.caption, row.value}) {
      auto *label = window.findChild<QLabel *>(QLatin1String(name));
      ASSERT_NE(label, nullptr) << name;
      EXPECT_GE(label->width(), label->sizeHint().width()) << name;
      EXPECT_GE(label->height(), label->sizeHint().height()) << name;
      const QRect inWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
      EXPECT_TRUE(window.rect().contains(inWindow)) << name;
    }
  }
  EXPECT_GE(frame->width(), frame->fontMetrics().horizontalAdvance(frame->title()) + 20);
}

// Every row of the download window keeps its height, whole beside the
// others, once the download has ended: a finished one shows where the
// installer went and the button to its folder (and after it is pressed,
// where the folder is if nothing opened it), a failed one its error.
TEST_F(Desktop, TheInstallerDownloadKeepsEveryRowWholeWithItsResult) {
  DownloadServer server;
  const QByteArray body = installerBytes(3000);
  server.script("/setup.exe", {{httpReply("HTTP/1.1 200 OK", {"Content-Length: 3000"}, body)}});
  server.script("/missing", {{httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 0"})}});
  const struct {
    const char *path;
    InstallerDownload::State end;
  } downloads[] = {{"/setup.exe", InstallerDownload::State::Complete},
                   {"/missing", InstallerDownload::State::Failed}};
  for (const auto &d : downloads) {
    SCOPED_TRACE(d.path);
    ChatDownloader window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return managed(&window); }, 10000));
    window.StartUpdate(server.url(QLatin1String(d.path)));
    ASSERT_TRUE(waitUntil([&] { return window.download().state() == d.end; }, 10000));
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    // Shown whole once the window manager has given the window what it
    // asks for; the parts still cut after that.
    QStringList cut;
    int parts = 0;
    const auto whole = [&] {
      cut.clear();
      parts = 0;
      QList<QRect> rows;
      for (QWidget *part : window.findChildren<QWidget *>()) {
        if (!part->isVisible() || (!qobject_cast<QLabel *>(part) && !qobject_cast<QPushButton *>(part)))
          continue;
        ++parts;
        const int needed =
            part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->sizeHint().height();
        const QRect inWindow(part->mapTo(&window, QPoint(0, 0)), part->size());
        bool clear = part->height() >= needed && window.rect().contains(inWindow);
        for (const QRect &other : rows) clear = clear && !other.intersects(inWindow);
        rows.append(inWindow);
        if (!clear)
          cut << QStringLiteral("%1 %2 high of %3").arg(part->objectName()).arg(part->height()).arg(needed);
      }
      return cut.isEmpty();
    };
    EXPECT_TRUE(waitUntil(whole, 3000)) << cut.join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(parts, 11);
    xdesktop::snapshot(QStringLiteral("download") + QString::fromLatin1(d.path).replace(u'/', u'-'),
                       xdesktop::frameOnScreen(&window));
    if (d.end != InstallerDownload::State::Complete) continue;
    // The folder opened, or, on a desktop with nothing to open it, its
    // path added to the result: every row stays whole either way.
    window.findChild<QPushButton *>(QStringLiteral("btnOpenFolder"))->click();
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    EXPECT_TRUE(waitUntil(whole, 3000)) << cut.join(QStringLiteral(", ")).toStdString();
    xdesktop::snapshot(QStringLiteral("download-open-folder"), xdesktop::frameOnScreen(&window));
  }
}