#pragma once

// A member's client for the room tests against the stand-in: no on-join
// commands, so its rooms are the ones the test opens, and the room window
// read as the member sees it.

#include "rooms/chatpage.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/memberclient.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

struct RoomMember : MemberClient {
  ChatLogin *login = nullptr;

  explicit RoomMember(const QString &nick) : MemberClient(nick, nick.toLower() + QStringLiteral("-pass")) {
    session.FloodLimit = 5;
    settings.timestamp = 0;
    settings.PerformList.clear();
    start();
    login = windows->login();
  }

  void logIn() { ASSERT_TRUE(MemberClient::logIn()) << nick.toStdString(); }

  ChatRoom *room() const { return windows->loadedRoom(); }
  int index(const QString &name) const { return room() ? room()->FindRoomTab(name).value_or(0) : 0; }
  QStringList users(const QString &name) const {
    QStringList out;
    if (QTreeView *list = room() ? room()->userList(index(name)) : nullptr)
      for (int i = 0; i < list->model()->rowCount(); ++i) out << list->model()->index(i, 1).data().toString();
    return out;
  }
  bool hasUsers(const QString &name, const QStringList &want) {
    return waitUntil([&] { return users(name) == want; });
  }
  // The first line of the room's view that holds `part`, or an empty text.
  QString line(const QString &name, const QString &part) const {
    ChatView *view = room() ? room()->view(index(name)) : nullptr;
    if (view)
      for (const QString &l : view->page().lines())
        if (l.contains(part)) return l;
    return {};
  }
  bool sees(const QString &name, const QString &part) {
    return waitUntil([&] { return !line(name, part).isEmpty(); });
  }
  // Types into the selected room's input and presses Enter.
  void type(const QString &text) {
    QLineEdit *input = room()->input(room()->selectedRoomIndex());
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
  }
  // The payloads the windows sent with this type and subtype.
  QStringList sentBy(int type, int subtype) const {
    QStringList out;
    for (const OutMessage &m : windowsSend.sent)
      if (m.type == type && m.subtype == subtype) out << QString::fromLatin1(m.payload);
    return out;
  }
};
