#pragma once

#include "connection/outmessage.h"

#include <QList>
#include <QString>

// Client-to-server messages of rooms, private messages, profiles, buddies
// and the direct-connection signalling (type 2).
namespace out {

OutMessage RoomGetList();                                           // 2/2
OutMessage RoomInvite(const QString &nick, const QString &room);    // 2/3
OutMessage RoomJoin(const QString &room);                           // 2/4
OutMessage RoomJoin(const QString &room, const QString &password);  // 2/4
// The topic is sent without its surrounding blanks.
OutMessage RoomCreate(const QString &name, const QString &password, const QString &topic);  // 2/5
OutMessage RoomLeave(const QString &room);                                                  // 2/6
OutMessage RoomSay(const QString &room, const QString &text);                               // 2/7
OutMessage PmSend(const QString &nick, const QString &text);                                // 2/8
OutMessage UserLocate(const QString &nick);                                                 // 2/9
OutMessage ProfileSave(const QString &profile);                                             // 2/10
OutMessage ProfileGet(const QString &nick);                                                 // 2/11

struct BuddyRef {
  QString group;
  QString nick;
};
// Every buddy as group "." nick ":"; empty when there is none.
OutMessage BuddySaveList(const QList<BuddyRef> &buddies);  // 2/13
OutMessage BuddyAdd(const QString &nick);                  // 2/14

enum class LinkCode { Offer = 1, Cancel = 2, Failed = 3, Abort = 4, Accept = 5 };
// Offer: the listening port; Failed: the error description; the others "0".
OutMessage DirectSignal(const QString &nick, LinkCode code,
                        const QString &argument = QStringLiteral("0"));  // 2/15

enum class TypingCode { Typing = 1, BackSpacing = 2, Nothing = 3, Entered = 4 };
OutMessage PmSendTyping(const QString &nick, TypingCode code);  // 2/16

}  // namespace out
