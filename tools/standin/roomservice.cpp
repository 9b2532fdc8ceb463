/*
 * Answers a signed-on member's channel requests: it splits the payload, checks it against
 * RoomRegistry, and either explains a refusal to the asker alone or changes the membership. Joins
 * by either route end in enter(), and departures, kicks and bans included, end in leaveRoom();
 * both send the room its whole user list again. Lines starting with a slash pass from say() to
 * command() and, for the disciplinary ones, on to moderate(). Leaving can delete a member-created
 * room, so a Room reference must not be used after the registry's leave().
 */
#include "roomservice.h"

#include "foundation/clock.h"

#include <QLocale>

namespace {

// Sender name of the service's own lines. SessionService::nickProblem refuses "*" in a nick, so
// nobody can sign up under this name.
const QString kHost = QStringLiteral("**ChanHost");

// Takes its argument by value because removeIf edits in place. Line ends and tabs vanish without a
// blank in their place: "a\r\nb" becomes "ab".
QString withoutControls(QString text) {
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  return text;
}

}  // namespace

QString RoomService::cleanLine(const QString &text) {
  return withoutControls(text);
}

// The handlers capture this, so the service has to outlive the router's use of them. All ask for a
// signed-on client, so none of them checks the stage itself.
void RoomService::install(Router &router) {
  using A = Router::Access;
  using namespace msg::in;
  router.add(RoomGetList, A::SignedOn, [this](StandinClient &c, const QString &) { list(c); });
  router.add(RoomJoin, A::SignedOn, [this](StandinClient &c, const QString &p) { join(c, p); });
  router.add(RoomCreate, A::SignedOn, [this](StandinClient &c, const QString &p) { create(c, p); });
  router.add(RoomLeave, A::SignedOn, [this](StandinClient &c, const QString &p) { leave(c, p); });
  router.add(RoomLeaveAll, A::SignedOn, [this](StandinClient &c, const QString &) { leaveAll(c); });
  router.add(RoomSay, A::SignedOn, [this](StandinClient &c, const QString &p) { say(c, p); });
  router.add(RoomInvite, A::SignedOn, [this](StandinClient &c, const QString &p) { invite(c, p); });
}

void RoomService::list(StandinClient &c) {
  QString payload;
  // Each record carries the member count, name, password flag, topic and member-created flag. Only
  // the flag tells that a password exists; the password itself is not sent. The record mark also
  // follows the last room.
  for (const auto &room : m_hub.rooms().all()) {
    payload += QStringList{QString::number(room->members.size()), room->name,
                           msg::flag(!room->password.isEmpty()), room->topic, msg::flag(room->memberCreated)}
                   .join(msg::kField);
    payload += msg::kRecord;
  }
  c.send(msg::out::RoomListing, payload);
}

void RoomService::join(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ':', 2);
  const QString name = f.value(0).trimmed();
  if (!RoomRegistry::validName(name)) {
    // Named, so the member's program knows which join it refuses.
    m_hub.attention(c, name.isEmpty()
                           ? QStringLiteral("A channel needs a name.")
                           : QStringLiteral("%1 is not a channel name.").arg(Hub::relayable(name)));
    return;
  }
  Room *room = m_hub.rooms().find(name);
  // Joining a name that does not exist makes the room, with the joiner as owner. It has no bans
  // and no password yet, so the two checks below let the joiner through.
  if (!room) room = &m_hub.rooms().create(name, {}, {}, c.nick);
  // The ban comes before the password, so knowing the password does not help a banned member, and
  // neither does owning the room.
  if (room->banned.contains(c.nick, Qt::CaseInsensitive)) {
    m_hub.attention(c, QStringLiteral("You are banned from the channel %1.").arg(room->name));
    return;
  }
  // A member already inside is not asked again, so a repeated join reaches enter() and gets the
  // room's state sent anew. A payload without a password counts as an empty one, which fails here.
  if (!room->password.isEmpty() && !room->has(c.nick) && f.value(1) != room->password) {
    m_hub.attention(c, QStringLiteral("The channel %1 needs the right password.").arg(room->name));
    return;
  }
  enter(c, *room);
}

void RoomService::create(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ':', 3);
  const QString name = f.value(0).trimmed();
  if (!RoomRegistry::validName(name)) {
    m_hub.attention(c, QStringLiteral("A channel name cannot be empty or hold \":\" or \";\"."));
    return;
  }
  // Counted after trimming, with both ends allowed: 6 and 25 characters pass, 5 and 26 do not.
  if (name.size() < kMinCreatedName || name.size() > kMaxCreatedName) {
    m_hub.attention(
        c,
        QStringLiteral("A channel name has %1 to %2 characters.").arg(kMinCreatedName).arg(kMaxCreatedName));
    return;
  }
  // A password that is too long is refused, not cut as the topic is, since the member would
  // otherwise not know the password the room really has. An empty one passes and makes an open
  // room.
  if (f.value(1).size() > kMaxPassword || RoomRegistry::hasControls(f.value(1))) {
    m_hub.attention(c, QStringLiteral("A channel password has at most %1 characters.").arg(kMaxPassword));
    return;
  }
  if (m_hub.rooms().find(name)) {
    m_hub.attention(c, QStringLiteral("The channel %1 already exists.").arg(name));
    return;
  }
  // The topic travels inside the room list's records.
  enter(c, m_hub.rooms().create(name, f.value(1), withoutControls(f.value(2)).trimmed().left(kMaxTopic),
                                c.nick));
}

void RoomService::enter(StandinClient &c, Room &room) {
  // Has to be read before the join below: afterwards the list holds at least this room and could
  // not show that it is the first.
  const bool firstRoom = m_hub.rooms().roomsOf(c.nick).isEmpty();
  const bool added = m_hub.rooms().join(room, c.nick);
  // Sent again for a member already inside: its tab may be "off".
  c.send(msg::out::RoomJoined, room.name);
  // Goes out after the join, so that the list every member receives already includes the newcomer.
  sendUsers(room);
  if (!room.topic.isEmpty()) hostLine(room, QStringLiteral("Topic: ") + room.topic, &c);
  // A repeated join ends here: the member has the room's state again, and the others read no
  // second notice that he joined.
  if (!added) return;
  for (const QString &member : room.members) {
    StandinClient *other = m_hub.online(member);
    if (other && other != &c)
      other->send(
          msg::out::RoomText,
          QStringList{room.name, kHost, c.nick + QStringLiteral(" has joined the channel.")}.join(':'));
  }
  // Watchers hear only of the step from no room to one, not of a second or third room. leaveRoom()
  // sends the same 'u' for the step back to none.
  if (firstRoom) m_hub.tellWatchers(c, 'u');
}

void RoomService::leave(StandinClient &c, const QString &payload) {
  // The whole payload is the room name, taken without trimming. An unknown room is ignored without
  // an answer.
  if (Room *room = m_hub.rooms().find(payload))
    leaveRoom(c, *room, c.nick + QStringLiteral(" has left the channel."));
}

void RoomService::leaveAll(StandinClient &c) {
  // roomsOf() returns its own list, so the loop is not disturbed while leaveRoom() changes the
  // registry. Leaving can delete only the room just left, which leaves the later pointers valid.
  const QList<Room *> rooms = m_hub.rooms().roomsOf(c.nick);
  for (Room *room : rooms) leaveRoom(c, *room, c.nick + QStringLiteral(" has left the channel."));
}

// Shared by a plain departure and a forced one, which differ only in the notice the remaining
// members read.
void RoomService::leaveRoom(StandinClient &c, Room &room, const QString &notice) {
  // Copied because leave() may delete the room. The lookup by this name afterwards tells whether
  // anybody is left to inform.
  const QString name = room.name;
  if (!m_hub.rooms().leave(room, c.nick)) return;
  if (Room *still = m_hub.rooms().find(name)) {
    sendUsers(*still);
    hostLine(*still, notice);
  }
  // Tells watchers only when the last room is gone and the client is still signed on.
  if (m_hub.rooms().roomsOf(c.nick).isEmpty() && c.stage == StandinClient::Stage::SignedOn)
    m_hub.tellWatchers(c, 'u');
}

// Expects c.nick to hold the new spelling already. The old one is found by ignoring case, so after
// a change from "bob" to "BoB" the entry "bob" is overwritten. The ban list needs no such change,
// as it is searched without regard to case.
void RoomService::renameMember(StandinClient &c) {
  for (Room *room : m_hub.rooms().roomsOf(c.nick)) {
    for (QString &member : room->members)
      if (member.compare(c.nick, Qt::CaseInsensitive) == 0) member = c.nick;
    if (room->owner.compare(c.nick, Qt::CaseInsensitive) == 0) room->owner = c.nick;
    sendUsers(*room);
  }
}

void RoomService::say(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ':', 2);
  Room *room = m_hub.rooms().find(f.value(0));
  // A line for an unknown room, from somebody who is not a member, or without a text field is
  // dropped without an answer.
  if (!room || !room->has(c.nick) || f.size() < 2) return;
  const QString text = cleanLine(f[1]);
  // Trimming serves only this test; a line that is kept is relayed with its outer blanks.
  if (text.trimmed().isEmpty()) return;
  if (text.size() > kMaxLine) {
    hostLine(*room, QStringLiteral("Your line is too long (at most %1 characters).").arg(kMaxLine), &c);
    return;
  }
  // A handled command stops here and is not shown to the room as typed. Other lines go to every
  // member online, the sender included.
  if (text.startsWith('/') && command(c, *room, text)) return;
  toRoom(*room, msg::out::RoomText, QStringList{room->name, c.nick, text}.join(':'));
}

// The server commands this stand-in knows; false lets the text through as an
// ordinary line.
bool RoomService::command(StandinClient &c, Room &room, const QString &text) {
  const qsizetype blank = text.indexOf(' ');
  // For "/topic Hello all" the blank is at 6, so the word is the 5 characters after the slash,
  // "topic", and the argument is "Hello all". Without a blank, mid() with -1 takes the whole rest.
  const QString word = text.mid(1, blank < 0 ? -1 : blank - 1).toLower();
  const QString arg = blank < 0 ? QString() : text.mid(blank + 1);
  const Account *account = m_hub.accounts().find(c.nick);
  // Decides only about "/topic"; moderate() works out its own permission for each command.
  const bool moderator = room.owner.compare(c.nick, Qt::CaseInsensitive) == 0 ||
                         (account && (account->level >= 2 || account->rights[3] || account->rights[4]));

  if (word == QLatin1String("help")) {
    hostLine(room,
             QStringLiteral(
                 "Commands: /time, /stats, /topic [text], /info nick, /referal nick, /kick nick:reason, "
                 "/chanban nick:reason, /ban nick:reason, /subban nick:reason, /suspend nick."),
             &c);
  } else if (word == QLatin1String("time")) {
    // The C locale keeps the AM and PM texts the same whatever the machine's language settings.
    hostLine(room,
             QStringLiteral("Server time: ") +
                 QLocale::c().toString(Clock::now(), QStringLiteral("M/d/yyyy - h:mm:ss AP")),
             &c);
  } else if (word == QLatin1String("stats")) {
    hostLine(room,
             QStringLiteral("%1 members online, %2 channels.")
                 .arg(m_hub.signedOnCount())
                 .arg(m_hub.rooms().all().size()),
             &c);
  } else if (word == QLatin1String("topic")) {
    // Any member may read the topic this way. An argument of blanks alone is not empty, so from an
    // operator "/topic" and two blanks clears the topic.
    if (arg.isEmpty()) {
      hostLine(room, QStringLiteral("Topic: ") + room.topic, &c);
    } else if (!moderator) {
      hostLine(room, QStringLiteral("Only a channel operator can change the topic."), &c);
    } else {
      room.topic = withoutControls(arg).trimmed().left(kMaxTopic);
      hostLine(room, c.nick + QStringLiteral(" changed the topic to: ") + room.topic);
    }
  } else if (QStringList{"kick", "chanban", "ban", "subban", "suspend"}.contains(word)) {
    moderate(c, room, word, arg);
  } else if (word == QLatin1String("info") || word == QLatin1String("referal")) {
    // Looks in the accounts, not the sessions, so members who are offline are found too.
    const Account *who = m_hub.accounts().find(arg.trimmed());
    if (!who)
      hostLine(room, QStringLiteral("There is no member called %1.").arg(Hub::relayable(arg.left(40))), &c);
    else if (word == QLatin1String("info"))
      hostLine(room,
               QStringLiteral("%1: level %2, %3, %4.")
                   .arg(who->nick)
                   .arg(who->level)
                   .arg(withoutControls(who->location), withoutControls(who->lineSpeed)),
               &c);
    else
      hostLine(room,
               who->referral.isEmpty()
                   ? QStringLiteral("%1 was referred by nobody.").arg(who->nick)
                   : QStringLiteral("%1 was referred by %2.").arg(who->nick, withoutControls(who->referral)),
               &c);
  } else if (QStringList{"vote", "ipbans", "motd", "yes", "no"}.contains(word)) {
    // Answered here so that these words do not appear in the room as ordinary lines. An unknown
    // one such as "/hello" returns false below and does appear.
    hostLine(room, QStringLiteral("/%1 is not available on this server.").arg(word), &c);
  } else {
    return false;
  }
  return true;
}

void RoomService::moderate(StandinClient &c, Room &room, const QString &word, const QString &arg) {
  const Account *account = m_hub.accounts().find(c.nick);
  const bool owner = room.owner.compare(c.nick, Qt::CaseInsensitive) == 0;
  const bool level = account && account->level >= 2;
  // Owning the room allows "/kick" and "/chanban" only. Level 2 by itself is enough for "/kick"
  // but for none of the others, which go by single rights; without an account only ownership can
  // count.
  bool allowed = false;
  if (word == QLatin1String("kick"))
    allowed = owner || level || (account && (account->rights[3] || account->rights[4]));
  else if (word == QLatin1String("chanban"))
    allowed = owner || (account && account->rights[3]);
  else if (word == QLatin1String("suspend"))
    allowed = account && account->rights[5];
  else
    allowed = account && account->rights[4];  // ban, subban
  if (!allowed) {
    hostLine(room, QStringLiteral("You have no right to /%1.").arg(word), &c);
    return;
  }
  // "nick:reason" for all but the suspension, which gives the nick alone.
  const QList<QString> f = msg::split(arg, ':', 2);
  const QString nick = f.value(0).trimmed();
  const QString reason = f.value(1).trimmed().isEmpty()
                             ? QStringLiteral("No Reason")
                             : Hub::relayable(withoutControls(f.value(1))).trimmed().left(200);
  const Account *target = m_hub.accounts().find(nick);
  // Null when the target is offline. Only "/kick" needs him connected; the bans and the suspension
  // work on the account.
  StandinClient *online = m_hub.online(nick);
  if (!target) {
    hostLine(room, QStringLiteral("There is no member called %1.").arg(Hub::relayable(nick.left(40))), &c);
    return;
  }
  if (target->nick.compare(c.nick, Qt::CaseInsensitive) == 0) {
    hostLine(room, QStringLiteral("You cannot /%1 yourself.").arg(word), &c);
    return;
  }
  if (word == QLatin1String("kick")) {
    if (!online || !room.has(online->nick)) {
      hostLine(room, QStringLiteral("%1 is not in this channel.").arg(target->nick), &c);
      return;
    }
    removeFrom(room, *online, QStringLiteral("%1 was kicked by %2 (%3).").arg(online->nick, c.nick, reason));
  } else if (word == QLatin1String("chanban")) {
    // Kept in the room, so the ban ends when a member-created room goes away. join() and invite()
    // both consult this list.
    if (!room.banned.contains(target->nick, Qt::CaseInsensitive)) room.banned.append(target->nick);
    const QString notice =
        QStringLiteral("%1 was banned from the channel by %2 (%3).").arg(target->nick, c.nick, reason);
    if (online && room.has(online->nick))
      removeFrom(room, *online, notice);
    else
      hostLine(room, notice);
  } else {
    // Banned or suspended: out of every room, off the server, refused at login.
    const QString what =
        word == QLatin1String("suspend") ? QStringLiteral("suspended") : QStringLiteral("banned");
    // SessionService asks barred() at login, which keeps the account out after the connection
    // below is closed. "/ban" and "/subban" do the same thing here.
    m_hub.bar(target->nick);
    const QString notice = QStringLiteral("%1 was %2 by %3 (%4).").arg(target->nick, what, c.nick, reason);
    hostLine(room, notice);
    if (online) {
      // Each of the target's rooms shows him the notice before its removal message; `room` is
      // skipped because the line above reached it already. This loop only sends, and leaveAll()
      // changes the memberships afterwards.
      for (Room *in : m_hub.rooms().roomsOf(online->nick)) {
        if (in != &room) hostLine(*in, notice, online);
        online->send(msg::out::RoomRemoved, in->name);
      }
      leaveAll(*online);
      m_hub.attention(*online,
                      QStringLiteral("Your account has been %1 by %2: %3").arg(what, c.nick, reason));
      online->closeAfterSending();
    }
  }
}

void RoomService::removeFrom(Room &room, StandinClient &target, const QString &notice) {
  const QString name = room.name;
  // The member removed reads who did it and why in the tab that stays.
  hostLine(room, notice, &target);
  target.send(msg::out::RoomRemoved, name);
  // The target is out of the room when leaveRoom() sends the notice to the rest, so he does not
  // read it twice.
  leaveRoom(target, room, notice);
}

void RoomService::invite(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ';', 2);
  StandinClient *invitee = m_hub.online(f.value(0));
  Room *room = m_hub.rooms().find(f.value(1));
  // A missing room passes this test and is reported further down, after the check that the invitee
  // is online.
  if (room && !room->has(c.nick)) {
    m_hub.attention(c, QStringLiteral("You can only invite into a channel you are in."));
    return;
  }
  if (!invitee) {
    m_hub.attention(c, QStringLiteral("%1 is not online.").arg(Hub::relayable(f.value(0).left(40))));
    return;
  }
  if (!room) {
    m_hub.attention(
        c, QStringLiteral("There is no channel called %1.").arg(Hub::relayable(f.value(1).left(40))));
    return;
  }
  // Comes before the membership test, which the inviter would also meet and which would give him a
  // misleading answer.
  if (invitee == &c) {
    m_hub.attention(c, QStringLiteral("You cannot invite yourself."));
    return;
  }
  if (room->has(invitee->nick)) {
    m_hub.attention(c, QStringLiteral("%1 is in %2 already.").arg(invitee->nick, room->name));
    return;
  }
  if (room->banned.contains(invitee->nick, Qt::CaseInsensitive)) {
    m_hub.attention(c, QStringLiteral("%1 is banned from %2.").arg(invitee->nick, room->name));
    return;
  }
  // The invitee's client drops invitations from members he ignores.
  invitee->send(msg::out::RoomInvitation,
                QStringList{room->name, c.nick, msg::flag(!room->password.isEmpty())}.join(';'));
}

// Sends the complete list, not a change to it. Two members give "room:first;second;", in the order
// they joined and with a ";" after the last one too.
void RoomService::sendUsers(const Room &room) {
  QString names;
  for (const QString &member : room.members) names += m_hub.markedNick(room, member) + ';';
  toRoom(room, msg::out::RoomUsers, room.name + ':' + names);
}

void RoomService::toRoom(const Room &room, msg::Id id, const QString &payload) {
  const std::optional<StandinClient::Frame> frame = StandinClient::frame(id, payload);
  // When no frame can be made, nobody gets the message.
  if (!frame) return;
  for (const QString &member : room.members)
    if (StandinClient *to = m_hub.online(member)) to->send(*frame);
}

// With `only` set, the line goes to that client alone, as replies to commands do; otherwise to the
// whole room.
void RoomService::hostLine(const Room &room, const QString &text, StandinClient *only) {
  const QString line = QStringList{room.name, kHost, text}.join(':');
  if (only) {
    only->send(msg::out::RoomText, line);
    return;
  }
  toRoom(room, msg::out::RoomText, line);
}
