// The table's sounds through the program's player into a real audio server
// that stops answering: the bet still asks for its sound, the event loop
// goes on turning while the server keeps the sound waiting, and the program
// still ends as it should.
#include "connection/savedaccounts.h"
#include "foundation/chatsettings.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "foundation/windows/pluginsoundplayer.h"
#include "support/audioserver.h"
#include "support/loopwatch.h"
#include "support/scriptedserver.h"
#include "support/soundingclient.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>

namespace {

struct Client : SoundingClient {
  Client() : SoundingClient(std::make_unique<PluginSoundPlayer>()) {}
  void receive(int subtype, const QList<QByteArray> &fields) {
    net->dispatcher.DispatchServerPacket(7, subtype, fields.join('\x01'));
  }
};

TEST(SoundServer, ABetWhileTheAudioServerHangsLeavesTheLoopTurning) {
  // Made before the first sound: the media library's audio client finds it.
  AudioServer server;
  ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
  Client c;
  ASSERT_TRUE(c.soundsWritten);
  c.receive(1, SoundingClient::tableWithBob());
  ASSERT_EQ(c.windows->loadedTables().size(), 1);

  // A first raise while the server answers: the library and the audio
  // client are loaded, and the sound plays into the server.
  c.receive(9, {"Table1", "20", "Bob", "Raise"});
  ASSERT_TRUE(waitUntil([&] { return server.clients() > 0; }, 10000)) << "the audio client never came";
  waitUntil([] { return false; }, 300);

  // The server stops answering; it answers again a while after.
  constexpr int kHungMs = 1500;
  server.stop();
  std::thread resume([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kHungMs));
    server.resume();
  });
  LoopGaps gaps;
  c.receive(9, {"Table1", "20", "Bob", "Raise"});
  c.receive(9, {"Table1", "40", "Me", "Call"});
  waitUntil([] { return false; }, kHungMs - 300);
  const qint64 longest = gaps.longestMs();
  resume.join();
  EXPECT_LT(longest, kLongestTurnMs) << "the event loop waited on the audio server";
}

// The program itself, ended (SIGTERM, as a log-out does) while the audio
// server keeps a sound waiting: it ends by itself, its settings saved.
TEST(SoundServer, TheProgramEndsByItselfWhileTheAudioServerHangs) {
  TempHome home;
  AudioServer audio;
  ASSERT_TRUE(audio.error().isEmpty()) << audio.error().toStdString();
  ScriptedServer server;
  // Alice signs on by herself, with the password an older version kept in
  // the settings: no keyring is needed for it.
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"),
                       QString::number(server.port()));
  ChatSettings::storeNick(QStringLiteral("Alice"));
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("autologin"), QStringLiteral("1"));
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       QStringLiteral("Alice\x02"
                                      "alice-pass\x03"));
  ASSERT_FALSE(QFileInfo::exists(home.path(QStringLiteral("away.dat"))));

  QProcess program;
  // No session bus, so no keyring: the machine's own is never reached.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + home.path(QStringLiteral("no-bus")));
  program.setProcessEnvironment(environment);
  // A crash of the old kind leaves no core behind.
  program.setChildProcessModifier([] {
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  });
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QStringLiteral(PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(10000));

  // The sign-on's sound plays while the audio server answers.
  ASSERT_TRUE(server.waitForClient(20000));
  ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1(), 20000));
  server.send(1, 4, "Please log in.");
  ASSERT_TRUE(server.expectNext(1, 1, "Alice:alice-pass", 20000));
  server.send(1, 1, "Alice");
  server.send(1, 5, "<body>ad</body>");
  ASSERT_TRUE(server.expectNext(1, 5, "OK"));
  server.send(1, 6, "True;False;0;1;5;-1;False");
  ASSERT_TRUE(waitUntil([&] { return audio.clients() > 0; }, 20000)) << "the audio client never came";
  waitUntil([] { return false; }, 300);

  // The server stops answering; bets at a table ask for their sounds.
  audio.stop();
  QList<QByteArray> table = SoundingClient::tableWithBob();
  table[2].replace("Me", "Alice");
  server.send(7, 1, table.join('\x01'));
  for (const QList<QByteArray> &bet : {QList<QByteArray>{"Table1", "20", "Bob", "Raise"},
                                       QList<QByteArray>{"Table1", "40", "Alice", "Call"}})
    server.send(7, 9, bet.join('\x01'));
  waitUntil([] { return false; }, 500);

  ::kill(pid_t(program.processId()), SIGTERM);
  // A deadline for the end, not a measure of it.
  const bool ended = waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000);
  audio.resume();
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program died";
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(home.readFile(QStringLiteral("away.dat")).contains("Default Away Message"))
      << "nothing was saved";
}

}  // namespace
