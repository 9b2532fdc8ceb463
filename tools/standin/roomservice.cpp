#include "roomservice.h"

#include "foundation/clock.h"

#include <QLocale>

namespace {

const QString kHost = QStringLiteral("**ChanHost");

QString withoutControls(QString text) {
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  return text;
}

}  // namespace

QString RoomService::cleanLine(const QString &text) {
  return withoutControls(text);
}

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
    m_hub.attention(c, QStringLiteral("That is not a channel name."));
    return;
  }
  Room *room = m_hub.rooms().find(name);
  if (!room) room = &m_hub.rooms().create(name, {}, {}, c.nick);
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
  if (name.size() < kMinCreatedName || name.size() > kMaxCreatedName) {
    m_hub.attention(
        c,
        QStringLiteral("A channel name has %1 to %2 characters.").arg(kMinCreatedName).arg(kMaxCreatedName));
    return;
  }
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
  const bool firstRoom = m_hub.rooms().roomsOf(c.nick).isEmpty();
  const bool added = m_hub.rooms().join(room, c.nick);
  // Sent again for a member already inside: its tab may be "off".
  c.send(msg::out::RoomJoined, room.name);
  sendUsers(room);
  if (!room.topic.isEmpty()) hostLine(room, QStringLiteral("Topic: ") + room.topic, &c);
  if (!added) return;
  for (const QString &member : room.members) {
    StandinClient *other = m_hub.online(member);
    if (other && other != &c)
      other->send(
          msg::out::RoomText,
          QStringList{room.name, kHost, c.nick + QStringLiteral(" has joined the channel.")}.join(':'));
  }
  if (firstRoom) m_hub.tellWatchers(c, 'u');
}

void RoomService::leave(StandinClient &c, const QString &payload) {
  if (Room *room = m_hub.rooms().find(payload))
    leaveRoom(c, *room, c.nick + QStringLiteral(" has left the channel."));
}

void RoomService::leaveAll(StandinClient &c) {
  const QList<Room *> rooms = m_hub.rooms().roomsOf(c.nick);
  for (Room *room : rooms) leaveRoom(c, *room, c.nick + QStringLiteral(" has left the channel."));
}

void RoomService::leaveRoom(StandinClient &c, Room &room, const QString &notice) {
  const QString name = room.name;
  if (!m_hub.rooms().leave(room, c.nick)) return;
  if (Room *still = m_hub.rooms().find(name)) {
    sendUsers(*still);
    hostLine(*still, notice);
  }
  if (m_hub.rooms().roomsOf(c.nick).isEmpty() && c.stage == StandinClient::Stage::SignedOn)
    m_hub.tellWatchers(c, 'u');
}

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
  if (!room || !room->has(c.nick) || f.size() < 2) return;
  const QString text = cleanLine(f[1]);
  if (text.trimmed().isEmpty()) return;
  if (text.size() > kMaxLine) {
    hostLine(*room, QStringLiteral("Your line is too long (at most %1 characters).").arg(kMaxLine), &c);
    return;
  }
  if (text.startsWith('/') && command(c, *room, text)) return;
  const QString line = QStringList{room->name, c.nick, text}.join(':');
  for (const QString &member : room->members)
    if (StandinClient *to = m_hub.online(member)) to->send(msg::out::RoomText, line);
}

// The server commands this stand-in knows; false lets the text through as an
// ordinary line.
bool RoomService::command(StandinClient &c, Room &room, const QString &text) {
  const qsizetype blank = text.indexOf(' ');
  const QString word = text.mid(1, blank < 0 ? -1 : blank - 1).toLower();
  const QString arg = blank < 0 ? QString() : text.mid(blank + 1);
  const Account *account = m_hub.accounts().find(c.nick);
  const bool moderator = room.owner.compare(c.nick, Qt::CaseInsensitive) == 0 ||
                         (account && (account->level >= 2 || account->rights[3] || account->rights[4]));

  if (word == QLatin1String("help")) {
    hostLine(room, QStringLiteral("Commands: /time, /stats, /topic [text], /kick nick:reason."), &c);
  } else if (word == QLatin1String("time")) {
    hostLine(room,
             QStringLiteral("Server time: ") +
                 QLocale::c().toString(Clock::now(), QStringLiteral("M/d/yyyy - h:mm:ss AP")),
             &c);
  } else if (word == QLatin1String("stats")) {
    hostLine(room,
             QStringLiteral("%1 members online, %2 channels.")
                 .arg(m_hub.signedOn().size())
                 .arg(m_hub.rooms().all().size()),
             &c);
  } else if (word == QLatin1String("topic")) {
    if (arg.isEmpty()) {
      hostLine(room, QStringLiteral("Topic: ") + room.topic, &c);
    } else if (!moderator) {
      hostLine(room, QStringLiteral("Only a channel operator can change the topic."), &c);
    } else {
      room.topic = withoutControls(arg).left(200);
      hostLine(room, c.nick + QStringLiteral(" changed the topic to: ") + room.topic);
    }
  } else if (word == QLatin1String("kick")) {
    const QList<QString> f = msg::split(arg, ':', 2);
    StandinClient *target = m_hub.online(f.value(0));
    if (!moderator) {
      hostLine(room, QStringLiteral("Only a channel operator can kick."), &c);
    } else if (!target || !room.has(target->nick)) {
      hostLine(room, QStringLiteral("%1 is not in this channel.").arg(f.value(0)), &c);
    } else {
      const QString name = room.name;
      const QString reason = f.value(1).isEmpty() ? QStringLiteral("No Reason") : f.value(1);
      target->send(msg::out::RoomRemoved, name);
      leaveRoom(*target, room, QStringLiteral("%1 was kicked by %2 (%3).").arg(target->nick, c.nick, reason));
    }
  } else if (QStringList{"ban", "chanban", "subban", "suspend", "info", "referal", "vote", "ipbans", "motd",
                         "yes", "no"}
                 .contains(word)) {
    hostLine(room, QStringLiteral("/%1 is not available on this server.").arg(word), &c);
  } else {
    return false;
  }
  return true;
}

void RoomService::invite(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ';', 2);
  StandinClient *invitee = m_hub.online(f.value(0));
  Room *room = m_hub.rooms().find(f.value(1));
  if (room && !room->has(c.nick)) {
    m_hub.attention(c, QStringLiteral("You can only invite into a channel you are in."));
    return;
  }
  if (!invitee) {
    m_hub.attention(c, QStringLiteral("%1 is not online.").arg(f.value(0)));
    return;
  }
  if (!room) {
    m_hub.attention(c, QStringLiteral("There is no channel called %1.").arg(f.value(1)));
    return;
  }
  invitee->send(msg::out::RoomInvitation,
                QStringList{room->name, c.nick, msg::flag(!room->password.isEmpty())}.join(';'));
}

void RoomService::sendUsers(const Room &room) {
  QString names;
  for (const QString &member : room.members) names += m_hub.markedNick(room, member) + ';';
  const QString payload = room.name + ':' + names;
  for (const QString &member : room.members)
    if (StandinClient *to = m_hub.online(member)) to->send(msg::out::RoomUsers, payload);
}

void RoomService::hostLine(const Room &room, const QString &text, StandinClient *only) {
  const QString line = QStringList{room.name, kHost, text}.join(':');
  if (only) {
    only->send(msg::out::RoomText, line);
    return;
  }
  for (const QString &member : room.members)
    if (StandinClient *to = m_hub.online(member)) to->send(msg::out::RoomText, line);
}
