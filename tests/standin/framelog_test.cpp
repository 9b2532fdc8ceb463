/*
 * Checks how a message is written to the log. Password fields become three asterisks, bytes that
 * do not print become hex escapes, and the rest stays readable. One test calls the formatter
 * directly, the other goes through a log object whose lines are collected in a list.
 */
#include "framelog.h"
#include "rawclient.h"

#include <gtest/gtest.h>

using namespace msg;

namespace {

QString shown(Direction d, Id id, const QByteArray &payload) {
  return FrameLog::printable(d, id.type, id.subtype, payload);
}

TEST(FrameLog, PasswordsNeverReachTheLog) {
  struct Case {
    Direction dir;
    Id id;
    QByteArray payload;
    QString expected;
  };
  const Direction C = Direction::FromClient, S = Direction::ToClient;
  // Direction and id decide which field is hidden, so the word password in room chat is left
  // alone. The last payload gives its length, 9, because its zero byte would otherwise end the
  // string early.
  const Case cases[] = {
      {C, in::SessionLogin, "Alice:se:cret", "Alice:***"},
      {C, in::AccountChangePassword, "old-pw;new-pw", "***;***"},
      {C, in::RoomJoin, "Club:hush", "Club:***"},
      {C, in::RoomJoin, "Lobby", "Lobby"},
      {C, in::RoomCreate, "Club:hush:a topic", "Club:***:a topic"},
      {C, in::RegisterSubmit,
       "Dave\x01pw-secret\x01"
       "d@x.org",
       "Dave\\x01***\\x01d@x.org"},
      {C, in::TableJoin, "Table\x01pw", "Table\\x01***"},
      {S, out::AccountStoredPassword, "new-pw", "***"},
      {S, out::RegisterSucceeded, "Dave;pw;x:Welcome: Dave", "Dave;***:Welcome: Dave"},
      {S, out::RoomText, "Lobby:Bob:my password is hunter2", "Lobby:Bob:my password is hunter2"},
      {C, in::PmSend, QByteArray("Bob:a\\b\x00\x7f", 9), "Bob:a\\x5cb\\x00\\x7f"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.payload.toStdString());
    EXPECT_EQ(shown(k.dir, k.id, k.payload), k.expected);
  }
}

TEST(FrameLog, LinesNameTheMessageAndTheConnection) {
  QStringList lines;
  FrameLog log([&](const QString &line) { lines.append(line); });
  log.record(7, Direction::FromClient, 2, 7, "Lobby:hi");
  log.record(7, Direction::ToClient, 9, 9, "x");
  ASSERT_EQ(lines.size(), 2);
  // Only the end is compared, which leaves open what the log puts in front.
  EXPECT_TRUE(lines[0].endsWith("#7 <- 2/7 RoomSay Lobby:hi")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("#7 -> 9/9 ? x")) << lines[1].toStdString();
}

}  // namespace
