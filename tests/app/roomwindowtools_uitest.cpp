// The room window with the tools around it, as the registry wires them: the
// lookups typed into a room print there, a room's radio link starts the
// player, and the console asks the room window about the member's rooms.

#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "rooms/streamplayer.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatradio.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/registryrig.h"

#include "../rooms/lookupserver.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Plays nothing and only remembers its address, so a test can read back through url() which stream
// the window asked for. The status and media name are fixed texts.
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

// The rig is a base and the server a member, so both are built before the constructor body runs
// and can be used throughout it.
struct RoomWindowTools : ::testing::Test, RegistryRig {
  LookupServer server;
  ChatRoom *room = nullptr;

  RoomWindowTools() {
    // Set before the first window is made, and unset in the destructor because the environment is
    // shared by every test in the process.
    qputenv("NOTIBAR_TRAY", "fake");
    settings.timestamp = 0;
    windows.setStreamPlayerSource([] { return std::make_unique<SilentPlayer>(); });
    for (const char *key : {"weatherhost", "radiohost"})
      SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QStringLiteral("127.0.0.1"));
    for (const char *key : {"weatherport", "radioport"})
      SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QString::number(server.port()));
    room = windows.room();
    room->OpenRoomTab(QStringLiteral("Lobby"));
    room->SetRoomUsers(QStringLiteral("Lobby"), {QStringLiteral("Me"), QStringLiteral("Ann")});
  }
  ~RoomWindowTools() override { qunsetenv("NOTIBAR_TRAY"); }

  // Slot 1 is the Lobby opened in the constructor; the helpers below all rely on it.
  ChatView *view() const { return room->view(1); }
  QString shown() const {
    view()->flush();
    return view()->toPlainText();
  }
  void type(const QString &text) {
    room->input(1)->setText(text);
    QTest::keyClick(room->input(1), Qt::Key_Return);
  }
  // Finds the first match and sets a caret two characters in, between "i" and "s" for "Listen", so
  // the point falls inside the word and not on its edge. The result is in viewport coordinates, so
  // clicks must go to the viewport. The word must already be shown.
  QPoint pointOf(const QString &word) const {
    const QTextCursor found = view()->document()->find(word);
    QTextCursor at(view()->document());
    at.setPosition(found.selectionStart() + 2);
    return view()->cursorRect(at).center();
  }
};

}  // namespace

TEST_F(RoomWindowTools, LookupsTypedInARoomPrintThereAndItsListenLinkStartsThePlayer) {
  server.setPage("/weather/local/10001?cc=*",
                 "<weather><loc><dnam>Springfield</dnam></loc><cc><tmp>70</tmp></cc></weather>");
  server.setPage("/7.html", "<html><body>12,1,40,100,30,128,Artist - Song</body></html>");

  // The trailing space is deliberate: the page is served for plain 10001, so the lookup has to
  // drop it, while the history below keeps the line as typed.
  type(QStringLiteral("/weather 10001 "));
  ASSERT_TRUE(waitUntil([&] { return shown().contains(QLatin1String("Weather info for:[Springfield]")); }));
  EXPECT_TRUE(room->input(1)->text().isEmpty());
  EXPECT_EQ(windows.roomHistory().entries().last(), QStringLiteral("/weather 10001 "));

  type(QStringLiteral("/radio"));
  ASSERT_TRUE(waitUntil([&] { return shown().contains(QLatin1String("Artist - Song")); }));
  // Printing the radio's details loads no player; only the click on the link does.
  EXPECT_EQ(windows.loadedRadio(), nullptr);
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, pointOf(QStringLiteral("Listen")));
  ASSERT_NE(windows.loadedRadio(), nullptr);
  EXPECT_EQ(windows.loadedRadio()->player()->url(),
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
  EXPECT_TRUE(sender.sent.isEmpty()) << "lookups never go to the chat server";
}

TEST_F(RoomWindowTools, TheConsoleAsksTheRoomWindowAboutTheMembersRooms) {
  ChatDB *console = windows.console();
  console->EnableConsole(true);  // as a login leaves it
  // Typed in capitals though the tab is "Lobby": the name matches whatever its case, and the box
  // repeats it as typed.
  console->input()->setText(QStringLiteral("/join LOBBY"));
  console->sendButton()->click();
  EXPECT_TRUE(sender.sent.isEmpty());
  ASSERT_NE(room->lastBox(), nullptr);
  EXPECT_EQ(room->lastBox()->text(), QStringLiteral("You are already located in: LOBBY!"));
  room->lastBox()->close();

  // A room cut off is joined again from the console.
  room->SetRoomOff(QStringLiteral("Lobby"), QStringLiteral("gone"));
  console->input()->setText(QStringLiteral("/join lobby"));
  console->sendButton()->click();
  // Comparing the whole list also proves that the refused join sent nothing and this one went out
  // once.
  EXPECT_EQ(sender.sent, QList<OutMessage>{out::RoomJoin(QStringLiteral("lobby"))});
}
