// The console takes a burst of lines as a room's view does: the program, as
// it starts and logs in against a scripted server, with the console open
// beside a room, is sent twenty thousand console replies in one write, and
// then the same lines as room lines; the console's processor time is about
// the room's.

#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

constexpr int kLines = 20000;


QByteArray line(int i) {
  return "Online (3): Alice, Bob, Carol - line " + QByteArray::number(i);
}

}  // namespace

TEST(ConsoleBurst, ABurstCostsTheConsoleAboutWhatItCostsARoom) {
  ScriptedServer server;
  StartedProgram p(server.port());
  ChatView *room = nullptr;
  ASSERT_NO_FATAL_FAILURE(p.enterRoom(server, "Lobby", &room));
  ChatDB *console = p.windows().console();
  console->show();
  waitUntil([] { return false; }, 200);

  // The processor time from the write until the last line is shown and
  // painted.
  const auto burst = [&](const std::function<QByteArray(int)> &frame, const std::function<bool()> &shown) {
    QByteArray frames;
    for (int i = 0; i < kLines; ++i) frames += frame(i);
    const double start = threadCpuMs();
    server.sendRaw(frames);
    EXPECT_TRUE(waitUntil(shown, 60000));
    waitUntil([] { return false; }, 100);
    return threadCpuMs() - start;
  };
  const QString last = QString::fromLatin1(line(kLines - 1));
  const double roomMs = burst([](int i) { return ScriptedServer::frame(2, 7, "Lobby:Bob:" + line(i)); },
                              [&] { return room->toPlainText().trimmed().endsWith(last); });
  const double consoleMs = burst([](int i) { return ScriptedServer::frame(2, 1, line(i)); },
                                 [&] { return console->output()->toPlainText().endsWith(last); });
  std::cout << kLines << " lines: room " << roomMs << " ms, console " << consoleMs << " ms" << std::endl;
  // About the same, with room for a busy machine's noise.
  EXPECT_LT(consoleMs, 2 * roomMs + 50);
  EXPECT_EQ(console->outputText().count(u'\n') + 1, ChatDB::kOutputLines) << "the newest lines it keeps";
}
