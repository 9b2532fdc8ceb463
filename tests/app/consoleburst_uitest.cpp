// The console takes a burst of lines as a room's view does: the program, as
// it starts and logs in against a scripted server, with the console open
// beside a room, is sent twenty thousand console replies in one write, and
// then the same lines as room lines; the console's processor time is about
// the room's.

#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <iostream>

namespace {

constexpr int kLines = 20000;

// Processor time of this thread, which runs the program's windows.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

QByteArray line(int i) {
  return "Online (3): Alice, Bob, Carol - line " + QByteArray::number(i);
}

}  // namespace

TEST(ConsoleBurst, ABurstCostsTheConsoleAboutWhatItCostsARoom) {
  ScriptedServer server;
  StartedProgram p(server.port());
  p.greet(server, "<body bgcolor='#DDEAFF'>ad</body>");
  server.send(1, 6, "True;False;0;1;5;-1;False");
  ASSERT_TRUE(waitUntil([&] { return p.session().LoggedIn; }));
  server.send(2, 4, "Lobby");
  ChatView *room = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    ChatRoom *rooms = p.windows().loadedRoom();
    const std::optional<int> tab = rooms ? rooms->FindRoomTab(QStringLiteral("Lobby")) : std::nullopt;
    room = tab ? rooms->view(*tab) : nullptr;
    return room != nullptr;
  }));
  ChatDB *console = p.windows().console();
  console->show();
  waitUntil([] { return false; }, 200);

  // The processor time from the write until the last line is shown and
  // painted.
  const auto burst = [&](const std::function<QByteArray(int)> &frame, const std::function<bool()> &shown) {
    QByteArray frames;
    for (int i = 0; i < kLines; ++i) frames += frame(i);
    const double start = threadMs();
    server.sendRaw(frames);
    EXPECT_TRUE(waitUntil(shown, 60000));
    waitUntil([] { return false; }, 100);
    return threadMs() - start;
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
