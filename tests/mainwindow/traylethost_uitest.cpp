/*
 * Loads the tray library through TrayletHost and checks what reaches the settings, the tray and
 * the host's signals. The fixture sets environment variables that choose a fresh settings folder
 * and a fake tray, which logs each operation as a line of text. A test changes those variables or
 * the settings before it calls load, then drives the host and compares the log. The later tests
 * take away the library or the tray and expect the host to carry on.
 */
#include "mainwindow/windows/traylethost.h"

#include "foundation/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// A real slot is needed here because the fake tray is known only as a QObject, so its signal can
// be connected by name only. Q_OBJECT in a source file is also why the moc output is included at
// the end.
class LineRecorder : public QObject {
  Q_OBJECT
 public:
  QStringList lines;
 public Q_SLOTS:
  void record(const QString &line) { lines.append(line); }
};

// Each test gets its own settings and picks the library folder and the
// notification area through the environment.
class TrayletHostTest : public ::testing::Test {
 protected:
  TrayletHostTest() {
    // The environment belongs to the whole process, so the destructor unsets what is set here and
    // nothing carries over to the next test. The temporary folder is a member and so exists before
    // this body runs.
    qputenv("TAVEMO_HOME", home.path().toLocal8Bit());
    qputenv("NOTIBAR_TRAY", "fake");
    // Clears a path inherited from the caller's shell, which would otherwise choose the library
    // for the tests that set none.
    qunsetenv("TAVEMO_PLUGIN_PATH");
  }
  ~TrayletHostTest() override {
    qunsetenv("TAVEMO_HOME");
    qunsetenv("NOTIBAR_TRAY");
    qunsetenv("TAVEMO_PLUGIN_PATH");
  }

  // Null when no control was loaded, and also when the control has no child of that name.
  static QObject *fakeTray(const TrayletHost &host) {
    return host.control() ? host.control()->findChild<QObject *>(QStringLiteral("NotibarFakeTray")) : nullptr;
  }
  // Call it only after a successful load with the fake tray, as the pointer is used without a
  // check.
  static QStringList trayLog(const TrayletHost &host) {
    return fakeTray(host)->property("log").toStringList();
  }
  // Builds a line as the fake tray logs it. Icons are compared by cache key, so the expected icon
  // must be the host's own or a copy sharing its data. The tip is filled in last, so a percent
  // sign in it is not taken for a marker.
  static QString line(const char *op, const QIcon &icon, const QString &tip) {
    return QStringLiteral("%1 id=1 icon=%2 tip=%3").arg(QLatin1String(op)).arg(icon.cacheKey()).arg(tip);
  }

  QTemporaryDir home;
};

// 63 characters in all: 21 of text, a null character and 41 spaces.
const QString kStoredTip = QStringLiteral("Tavemo Chat Service..") + QChar(0) + QString(41, QLatin1Char(' '));

TEST_F(TrayletHostTest, LoadsTheLibraryBesideTheProgramAndSeedsItsSavedProperties) {
  TrayletHost host;
  ASSERT_TRUE(host.load()) << host.errorString().toStdString();
  EXPECT_EQ(host.control()->objectName(), QStringLiteral("Traylet1"));
  EXPECT_TRUE(host.trayAvailable());
  EXPECT_EQ(SettingsStore::read(TrayletHost::kSection, QStringLiteral("icontext")), kStoredTip);
  EXPECT_FALSE(SettingsStore::read(TrayletHost::kSection, QStringLiteral("normalpicture")).isEmpty());
  EXPECT_FALSE(SettingsStore::read(TrayletHost::kSection, QStringLiteral("animpicture")).isEmpty());
  EXPECT_FALSE(SettingsStore::contains(TrayletHost::kSection, QStringLiteral("animdelay")));
  EXPECT_FALSE(SettingsStore::contains(TrayletHost::kSection, QStringLiteral("animating")));
  EXPECT_EQ(host.control()->property("IconText").toString(), kStoredTip);
  // value(0) yields an invalid size for an icon without sizes, so a missing picture fails the
  // comparison instead of reading past the list.
  EXPECT_EQ(host.control()->property("AnimPicture").value<QIcon>().availableSizes().value(0), QSize(16, 16));
  // Loading shows nothing: the first ShowTrayImage does.
  EXPECT_TRUE(trayLog(host).isEmpty());
}

TEST_F(TrayletHostTest, ReadsALayoutAlreadyInTheSettings) {
  // Written before load, so that the host finds a saved text but no pictures.
  SettingsStore::write(TrayletHost::kSection, QStringLiteral("icontext"), QStringLiteral("kept"));
  TrayletHost host;
  ASSERT_TRUE(host.load());
  // Padded to the same 63 characters as the default tip: 4 of text, the null character and 58
  // spaces.
  EXPECT_EQ(host.control()->property("IconText").toString(),
            QStringLiteral("kept") + QChar(0) + QString(58, QLatin1Char(' ')));
  // The saved text alone keeps the default picture from being put in.
  EXPECT_TRUE(host.control()->property("NormalPicture").value<QIcon>().isNull());
  // The padding stays in the control and is not written back to the settings.
  EXPECT_EQ(SettingsStore::read(TrayletHost::kSection, QStringLiteral("icontext")), QStringLiteral("kept"));
}

TEST_F(TrayletHostTest, DrivesTheIconAndTheTip) {
  TrayletHost host;
  ASSERT_TRUE(host.load());
  host.ShowTrayImage(2);
  host.ShowTrayImage(4);
  host.SetTrayText(QStringLiteral("Tavemo Chat Online (bob)"));
  host.ShowTrayImage(0);
  host.ShowTrayImage(5);
  host.DeleteIcon();
  // Images 0 and 5 leave no line and do not replace the icon, as the delete line still carries
  // image 4. The logged tips stop before the null character of the stored text.
  EXPECT_EQ(trayLog(host),
            QStringList({line("add", host.statusIcon(2), QStringLiteral("Tavemo Chat Service..")),
                         line("modify", host.statusIcon(4), QStringLiteral("Tavemo Chat Service..")),
                         line("modify", host.statusIcon(4), QStringLiteral("Tavemo Chat Online (bob)")),
                         line("delete", host.statusIcon(4), QStringLiteral("Tavemo Chat Online (bob)"))}));
}

TEST_F(TrayletHostTest, ClicksOnTheIconReachTheHost) {
  struct Case {
    int reason;  // as QSystemTrayIcon::ActivationReason
    QStringList events;
  };
  // The reasons are trigger, double click, context and middle click. A double click brings no down
  // or up event of its own, and a middle click brings nothing.
  const Case cases[] = {
      {3, {"IconLeftDown", "IconLeftUp"}},
      {2, {"IconLeftDouble"}},
      {1, {"IconRightDown", "IconRightUp"}},
      {4, {}},
  };
  TrayletHost host;
  ASSERT_TRUE(host.load());
  QStringList events;
  QString activeAtLeftDown;
  // All seven signals are connected, also those no case expects, so that a stray mouse move or
  // right double click shows up in the list.
  for (auto [signal, name] : std::initializer_list<std::pair<void (TrayletHost::*)(), const char *>>{
           {&TrayletHost::IconMouseMove, "IconMouseMove"},
           {&TrayletHost::IconLeftDown, "IconLeftDown"},
           {&TrayletHost::IconLeftUp, "IconLeftUp"},
           {&TrayletHost::IconLeftDouble, "IconLeftDouble"},
           {&TrayletHost::IconRightDown, "IconRightDown"},
           {&TrayletHost::IconRightUp, "IconRightUp"},
           {&TrayletHost::IconRightDouble, "IconRightDouble"}}) {
    // The name is copied into the handler because the loop variable is gone by the time a signal
    // fires.
    QObject::connect(&host, signal, &host, [&, name = QString::fromLatin1(name)] {
      events.append(name);
      if (name == QStringLiteral("IconLeftDown")) activeAtLeftDown = host.LastActiveWindow();
    });
  }
  EXPECT_TRUE(host.LastActiveWindow().isEmpty());
  for (const Case &c : cases) {
    events.clear();
    // The method is called by name since the tray's class is not known here. The call is direct
    // within one thread, so the events are complete when it returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(fakeTray(host), "activate", Q_ARG(int, c.reason)));
    EXPECT_EQ(events, c.events) << c.reason;
  }
  // Noted before the handler runs; no window of this test is active.
  EXPECT_EQ(activeAtLeftDown, QStringLiteral("0"));
}

TEST_F(TrayletHostTest, DestroyingTheHostRemovesTheIcon) {
  // Declared outside the block so that it outlives the host. The log property goes away with the
  // tray, so the last line can only be caught by a signal.
  LineRecorder recorder;
  {
    TrayletHost host;
    ASSERT_TRUE(host.load());
    host.ShowTrayImage(1);
    // Connected after the icon is shown, so the add line is not recorded and the delete line is
    // the only one expected.
    QObject::connect(fakeTray(host), SIGNAL(logged(QString)), &recorder, SLOT(record(QString)));
  }
  ASSERT_EQ(recorder.lines.size(), 1);
  EXPECT_TRUE(recorder.lines[0].startsWith(QStringLiteral("delete ")));
}

TEST_F(TrayletHostTest, RefusesALibraryWithAnotherProgId) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/testplugins/otherprogid");
  // Makes sure the library is there, or the refusal could not be told from a missing file.
  ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/libnotibar.so")));
  qputenv("TAVEMO_PLUGIN_PATH", folder.toLocal8Bit());
  TrayletHost host;
  EXPECT_FALSE(host.load());
  EXPECT_TRUE(host.errorString().contains(QStringLiteral("NotibarLib.Traylet")));
  EXPECT_EQ(host.control(), nullptr);
  EXPECT_FALSE(host.trayAvailable());
  // The program goes on without an icon.
  host.ShowTrayImage(2);
  host.SetTrayText(QStringLiteral("x"));
  host.DeleteIcon();
}

TEST_F(TrayletHostTest, GoesOnWithoutTheLibrary) {
  QTemporaryDir empty;
  qputenv("TAVEMO_PLUGIN_PATH", empty.path().toLocal8Bit());
  TrayletHost host;
  EXPECT_FALSE(host.load());
  EXPECT_TRUE(host.errorString().contains(QStringLiteral("libnotibar.so")));
  EXPECT_FALSE(host.trayAvailable());
  host.ShowTrayImage(2);
}

TEST_F(TrayletHostTest, SaysSoWhereTheDesktopHasNoTray) {
  qunsetenv("NOTIBAR_TRAY");  // the desktop's own tray, which the offscreen platform lacks
  TrayletHost host;
  // Loading succeeds even so: the library and the tray are reported separately.
  ASSERT_TRUE(host.load());
  EXPECT_FALSE(host.trayAvailable());
  host.ShowTrayImage(2);
  // The backslash keeps the two question marks and the bracket from forming a trigraph.
  host.SetTrayText(QStringLiteral("Tavemo Chat Offline (?\?)"));
  host.DeleteIcon();
}

}  // namespace

#include "traylethost_uitest.moc"
