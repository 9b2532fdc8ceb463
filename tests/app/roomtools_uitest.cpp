// The console, the lookups and the radio player as the program wires them:
// the main window's menu item, the server's console messages, and a room
// view whose "Listen" link opens the player.

#include "app/consolehandlers.h"
#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatprofile.h"
#include "rooms/addlines.h"
#include "rooms/roomlookups.h"
#include "rooms/streamplayer.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatradio.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"
#include "support/pluginfolder.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/registryrig.h"

#include "../rooms/lookupserver.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

class SilentPlayer : public StreamPlayer {
 public:
  void setUrl(const QUrl &url) override { m_url = url; }
  QUrl url() const override { return m_url; }
  void play() override {}
  QString statusText() const override { return QStringLiteral("Playing"); }
  QString currentMediaName() const override { return QStringLiteral("Tavemo Radio"); }

 private:
  QUrl m_url;
};

// One room tab, "Lobby", shown in a chat view, as the room window shows it.
class OneRoom : public RoomLineTarget {
 public:
  OneRoom() {
    view.resize(640, 300);
    view.show();
    ClearChatBrowser(view, ColorScheme{});
  }
  std::optional<int> FindRoomTab(const QString &room) const override {
    return room.compare(QLatin1String("Lobby"), Qt::CaseInsensitive) == 0 ? std::optional<int>(1)
                                                                          : std::nullopt;
  }
  bool IsSelectedRoom(int) const override { return true; }
  void SetRoomTabImage(int, int) override {}
  void AddChat(const QString &html, int) override { view.appendLine(html); }

  QPoint pointOf(const QString &word) const {
    const QTextCursor found = view.document()->find(word);
    QTextCursor at(view.document());
    at.setPosition(found.selectionStart() + 2);
    return view.cursorRect(at).center();
  }

  ChatView view;
};

struct RoomTools : ::testing::Test, RegistryRig {
  Dispatcher dispatcher{&log};
  ConsoleHandlers handlers{&windows, &session};

  RoomTools() {
    qputenv("NOTIBAR_TRAY", "fake");
    session.MyNick = QStringLiteral("Me");
    handlers.registerWith(dispatcher);
    windows.setStreamPlayerSource([] { return std::make_unique<SilentPlayer>(); });
  }
  ~RoomTools() override {
    Clock::setScale(1);
    qunsetenv("NOTIBAR_TRAY");
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox *>(w)) w->deleteLater();
  }
  void receive(int type, int subtype, const QByteArray &payload) {
    dispatcher.DispatchServerPacket(type, subtype, payload);
  }
};

}  // namespace

TEST_F(RoomTools, TheMenuItemShowsAndHidesTheConsoleWhichKeepsItsLines) {
  ChatMain *main = windows.main();
  QAction *item = main->item(QStringLiteral("console"));
  EXPECT_EQ(windows.toolWindow(ToolWindow::Console, false), nullptr);
  // A reply before the console was ever opened makes it, hidden.
  receive(2, 1, "Online (2): Me, Bob");
  ChatDB *console = windows.loadedConsole();
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(console->isVisible());
  EXPECT_EQ(windows.toolWindow(ToolWindow::Console, false), console);

  item->setEnabled(true);
  item->trigger();
  EXPECT_TRUE(console->isVisible());
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(console->outputText(), QStringLiteral("Online (2): Me, Bob"));
  // Its close box only hides it, and clears the mark.
  console->close();
  EXPECT_FALSE(console->isVisible());
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  EXPECT_EQ(windows.loadedConsole(), console);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(console->isVisible());
  EXPECT_FALSE(item->isChecked());

  // The game-menu command reaches the main window's menu.
  main->item(QStringLiteral("texasholdem"))->setEnabled(false);
  console->EnableConsole(true);
  console->input()->setText(QStringLiteral("/wqkdt"));
  console->Send();
  EXPECT_TRUE(main->item(QStringLiteral("texasholdem"))->isEnabled());
}

// Long replies fill the console's characters before its lines: the oldest
// whole lines go, and a reply longer than the output keeps is not kept.
TEST_F(RoomTools, TheConsoleKeepsNoMoreThanItsCharactersOfReplies) {
  const QByteArray longReply(ChatDB::kOutputText / 5, 'c');
  for (int i = 0; i < 12; ++i) receive(2, 1, QByteArray::number(i % 10) + ":" + longReply);
  ChatDB *console = windows.loadedConsole();
  ASSERT_NE(console, nullptr);
  const QString kept = console->outputText();
  EXPECT_LE(kept.size(), ChatDB::kOutputText);
  EXPECT_EQ(console->output()->document()->blockCount(), 4) << "five long lines are more than it keeps";
  EXPECT_TRUE(kept.startsWith(QStringLiteral("8:c"))) << kept.left(10).toStdString();
  EXPECT_TRUE(kept.endsWith(QStringLiteral("\n1:") + QString::fromLatin1(longReply)));

  receive(2, 1, QByteArray(ChatDB::kOutputText + 1, 'x'));
  EXPECT_EQ(console->outputText(), QString());
  receive(2, 1, "Online (2): Me, Bob");
  EXPECT_EQ(console->outputText(), QStringLiteral("Online (2): Me, Bob"));
}

TEST_F(RoomTools, TheOwnAddressIsShownAndThenRunsThePerformListWithPauses) {
  Clock::setScale(0.02);
  settings.PerformList = {QStringLiteral("/join Lobby"), QStringLiteral(" "), QStringLiteral("/time")};
  receive(2, 14, "10.0.0.1");
  EXPECT_EQ(session.LocalAddress, QStringLiteral("167772161"));
  ASSERT_NE(handlers.addressBox(), nullptr);
  EXPECT_EQ(handlers.addressBox()->text(), QStringLiteral("167772161"));
  EXPECT_EQ(handlers.addressBox()->windowTitle(), QStringLiteral("Tavemo Chat Service"));
  EXPECT_TRUE(sender.sent.isEmpty()) << "the list waits for the box";
  handlers.addressBox()->accept();
  EXPECT_EQ(sender.sent, QList<OutMessage>{out::RoomJoin(QStringLiteral("Lobby"))});
  ASSERT_TRUE(waitUntil([&] { return sender.sent.size() == 2; }));
  EXPECT_EQ(sender.sent[1], out::SessionCommand(QStringLiteral("/time")));

  // A malformed address changes nothing and shows nothing.
  receive(2, 14, "10.0.0");
  EXPECT_EQ(session.LocalAddress, QStringLiteral("167772161"));
  // The sign-on of the same login does not run the list again.
  windows.console()->RunPerformList(PerformPlan::Trigger::SignedOn);
  EXPECT_EQ(sender.sent.size(), 2);
}

// The list runs once per login, at the first of the sign-on and the address
// report: a later "/myaddress" shows the address only, in a box that blocks
// no window, so the console the member types in keeps every keystroke (the
// keyboard itself is checked on a desktop, tests/x11).
TEST_F(RoomTools, TheAddressAfterTheSignOnNeitherRunsTheListAgainNorBlocksTheConsole) {
  settings.PerformList = {QStringLiteral("/join Lobby"), QStringLiteral("/time")};
  ChatDB *console = windows.console();
  console->EnableConsole(true);
  console->show();
  console->RunPerformList(PerformPlan::Trigger::SignedOn);
  const QList<OutMessage> signedOn{out::RoomJoin(QStringLiteral("Lobby")),
                                   out::SessionCommand(QStringLiteral("/time"))};
  ASSERT_EQ(sender.sent, signedOn);

  console->input()->setText(QStringLiteral("/myaddress"));
  QTest::keyClick(console->input(), Qt::Key_Return);
  ASSERT_EQ(sender.sent.size(), 3);
  EXPECT_EQ(sender.sent.last(), out::SessionCommand(QStringLiteral("/myaddress")));
  receive(2, 14, "10.0.0.1");
  ASSERT_NE(handlers.addressBox(), nullptr);
  EXPECT_TRUE(handlers.addressBox()->isVisible());
  EXPECT_EQ(handlers.addressBox()->text(), QStringLiteral("167772161"));
  EXPECT_FALSE(handlers.addressBox()->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QTest::keyClicks(console->input(), QStringLiteral("join Games"));
  handlers.addressBox()->accept();
  QCoreApplication::processEvents();
  EXPECT_EQ(sender.sent.size(), 3) << "the list ran at the sign-on";
  EXPECT_EQ(console->input()->text(), QStringLiteral("/join Games"));
}

TEST_F(RoomTools, TheRadioLookupPrintsIntoTheRoomAndListenOpensThePlayer) {
  LookupServer server;
  server.setPage("/7.html", "<html><body>12,1,40,100,30,128,Artist - Song, Live</body></html>");
  server.setPage("/weather/local/10001?cc=*",
                 "<weather><loc><dnam>Springfield</dnam></loc><cc><tmp>70</tmp></cc></weather>",
                 LookupServer::Delivery::Pieces);
  for (const char *key : {"weatherhost", "radiohost"})
    SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QStringLiteral("127.0.0.1"));
  for (const char *key : {"weatherport", "radioport"})
    SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QString::number(server.port()));
  OneRoom room;
  windows.lookups()->setRooms([&room] { return &room; });
  // The lines of one reply come in one turn, but the view may show them over
  // two showings a frame apart when the turn runs past a frame (a loaded
  // machine): the whole reply is there once the lookup ended and the view
  // has shown every line it was given.
  const auto replyShown = [&] { return !windows.lookups()->running() && !room.view.page().hasUpdate(); };

  EXPECT_EQ(RunLookupCommand(*windows.lookups(), QStringLiteral("/weather 10001"), QStringLiteral("Lobby")),
            LookupCommand::Started);
  ASSERT_TRUE(waitUntil(replyShown));
  EXPECT_TRUE(room.view.toPlainText().contains(QStringLiteral("Weather info for:[Springfield]")));
  EXPECT_TRUE(room.view.toPlainText().contains(QStringLiteral("Temperature:[70\u00B0F]")));
  EXPECT_TRUE(room.view.toPlainText().contains(QStringLiteral("Humidity")));

  EXPECT_EQ(RunLookupCommand(*windows.lookups(), QStringLiteral("/radio"), QStringLiteral("Lobby")),
            LookupCommand::Started);
  ASSERT_TRUE(waitUntil(replyShown));
  EXPECT_TRUE(room.view.toPlainText().contains(QStringLiteral("Listen")));
  EXPECT_TRUE(room.view.toPlainText().contains(QStringLiteral("Artist - Song, Live")));

  // The room window's click: a "radio" link plays its address.
  QObject::connect(&room.view, &ChatView::linkClicked, [this](const ViewLink &link) {
    if (RoomLinkAction(link) == LinkAction::PlayRadio) windows.PlayRadioStream(QUrl(link.target));
  });
  EXPECT_EQ(windows.loadedRadio(), nullptr);
  QTest::mouseClick(room.view.viewport(), Qt::LeftButton, {}, room.pointOf(QStringLiteral("Listen")));
  ChatRadio *radio = windows.loadedRadio();
  ASSERT_NE(radio, nullptr);
  EXPECT_TRUE(radio->isVisible());
  EXPECT_EQ(radio->player()->url(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
}

TEST_F(RoomTools, OneRadioPlayerServesEveryRadioLink) {
  const QUrl first(QStringLiteral("http://10.0.0.5:5680"));
  const QUrl second(QStringLiteral("https://radio.example/live"));
  EXPECT_FALSE(windows.PlayRadioStream(QUrl(QStringLiteral("file:///etc/passwd"))));
  EXPECT_EQ(windows.loadedRadio(), nullptr);
  ASSERT_TRUE(windows.PlayRadioStream(first));
  ChatRadio *radio = windows.loadedRadio();
  // A profile's radio link goes to the same player.
  ChatProfile *profile = windows.profile(QStringLiteral("bob"));
  Q_EMIT profile->radioRequested(second);
  EXPECT_EQ(windows.loadedRadio(), radio);
  EXPECT_EQ(radio->player()->url(), second);
  // After it closed, the next link makes a new one.
  radio->close();
  ASSERT_TRUE(windows.PlayRadioStream(first));
  ASSERT_NE(windows.loadedRadio(), nullptr);
  EXPECT_FALSE(windows.loadedRadio()->closing());
  EXPECT_EQ(windows.loadedRadio()->player()->url(), first);
}

// The player the program makes for a radio link, without a stand-in: one
// that cannot start says why in the window's status bar, whether the media
// library is missing or the station refuses the stream.
TEST(RadioPlayer, APlayerThatCannotStartShowsWhyInTheStatusBar) {
  TempHome home;
  qputenv("NOTIBAR_TRAY", "fake");
  QTemporaryDir empty;
  // Nothing listens on port 1 of the loopback: the connection is refused.
  const QUrl refused(QStringLiteral("http://127.0.0.1:1/station"));
  const struct {
    const char *what;
    QString plugins;
    const char *status;  // how the status starts; empty: any failure
  } cases[] = {
      {"no media library", empty.path(), "Error: The media library"},
      {"stream refused", QStringLiteral(PLUGIN_DIR), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PluginFolder folder(c.plugins);
    Session session;
    ErrorLog log;
    ChatSettings settings{&session, &log};
    RecordingSender sender;
    WindowRegistry windows{WindowRegistry::Services{&session, &settings, &log, nullptr, nullptr, &sender}};
    ASSERT_TRUE(windows.PlayRadioStream(refused));
    ChatRadio *radio = windows.loadedRadio();
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->isVisible());
    const auto failed = [&] {
      const QString status = radio->statusText();
      return *c.status ? status.startsWith(QLatin1String(c.status))
                       : status.startsWith(QLatin1String("Error")) ||
                             status == QLatin1String("Cannot play this stream");
    };
    EXPECT_TRUE(waitUntil(failed, 20000)) << radio->statusText().toStdString();
  }
  qunsetenv("NOTIBAR_TRAY");
}
