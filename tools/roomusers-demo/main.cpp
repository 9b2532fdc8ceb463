// Shows a room window with members of every rank, its member menu popped up
// on one of them (as a right click does), and an invitation into a
// protected room and the room chooser beside it. Nothing is sent anywhere. Runs in a data folder
// of its own unless TAVEMO_HOME names one.
#include "connection/inrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "rooms/inputhistory.h"
#include "rooms/roomhooks.h"
#include "rooms/windows/chatinvite.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatsendinvite.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

int main(int argc, char **argv) {
  QTemporaryDir home;
  if (qEnvironmentVariableIsEmpty("TAVEMO_HOME")) qputenv("TAVEMO_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  Session session;
  session.MyNick = QStringLiteral("Alice");
  session.CanBan = true;
  session.CanChanBan = true;
  ChatSettings settings(&session, nullptr);
  settings.IgnoreList = {QStringLiteral("carol")};
  RecordingSender sender;
  InputHistory history;
  RoomHooks hooks;
  hooks.isBuddy = [](const QString &nick) { return nick == QLatin1String("Bob"); };
  hooks.openTableName = [] { return QStringLiteral("Fun Table"); };

  ChatRoom::Services s;
  s.session = &session;
  s.settings = &settings;
  s.sender = &sender;
  s.history = &history;
  s.hooks = &hooks;
  auto *room = new ChatRoom(s);
  room->move(40, 40);
  room->ApplyModeratorRights();
  room->OpenRoomTab(QStringLiteral("Lobby"));
  room->SetRoomUsers(
      QStringLiteral("Lobby"),
      {QStringLiteral("@\u00b3Admin"), QStringLiteral("@\u00b2Helper"), QStringLiteral("@\u00b9Guide"),
       QStringLiteral("@Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")});

  ChatInvite::Services is;
  is.settings = &settings;
  is.sender = &sender;
  auto *invite = new ChatInvite(
      is, in::RoomInvitation{QStringLiteral("Secret Club"), QStringLiteral("Bob"), QStringLiteral("True")});
  invite->move(room->frameGeometry().right() + 30, 60);
  invite->show();

  // The room chooser, as inviting a buddy into one of two rooms opens it.
  auto *chooser = new ChatSendInvite(&sender, &settings);
  chooser->Fill(QStringLiteral("Bob"), {QStringLiteral("Lobby"), QStringLiteral("Help Desk")});
  chooser->move(invite->x(), room->frameGeometry().bottom() + 30);
  chooser->show();

  // The member menu on Carol, as the right button releases over her row.
  QTimer::singleShot(800, room, [room] {
    QTreeView *list = room->userList(room->selectedRoomIndex());
    const QModelIndex carol = list->model()->index(5, 0);
    list->setCurrentIndex(carol);
    room->PopupUserMenu(carol.siblingAtColumn(1).data().toString(),
                        list->viewport()->mapToGlobal(list->visualRect(carol).center()));
  });
  return app.exec();
}
