// The table's sounds through the program's player into a real audio server
// that stops answering: the bet still asks for its sound, and the event loop
// goes on turning while the server keeps the sound waiting.
#include "foundation/windows/pluginsoundplayer.h"
#include "support/audioserver.h"
#include "support/loopwatch.h"
#include "support/soundingclient.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
