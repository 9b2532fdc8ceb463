/*
 * Handles what members do with one another outside rooms and mail: private messages, typing
 * reports, presence, profiles, buddy lists and the signals that set up a direct connection. The
 * router calls a handler with the sender and its payload; the handler looks up the other member
 * through the hub and sends to that client or answers the sender. Online clients serve for what
 * happens now, accounts for what is stored. Buddy changes end in sendRoster, which reports the
 * list as it was really kept, and changes of presence go out through the hub's tellWatchers.
 */
#include "memberservice.h"

#include "foundation/clock.h"

#include <QHostAddress>
#include <QLocale>
#include <QSet>

namespace {

constexpr int kMaxProfile = 10000;  // each line end counts two, as the client counts
constexpr int kMaxBuddies = 300;
constexpr int kMaxBuddyName = 40;
constexpr int kMaxPmText = 4000;
constexpr int kMaxLinkError = 200;

// A link's port as the requester announced it: plain digits, 1 to 65535.
bool isPort(const QString &text) {
  // Five characters at most keep toInt far from overflow. Leading zeros pass, so "00080" counts as
  // port 80.
  if (text.isEmpty() || text.size() > 5) return false;
  // Checked digit by digit because toInt would also take a sign, as in "+80", and the text is
  // passed on to the partner as it was typed.
  for (const QChar ch : text)
    if (ch < u'0' || ch > u'9') return false;
  const int port = text.toInt();
  return port >= 1 && port <= 65535;
}

}  // namespace

void MemberService::install(Router &router) {
  using A = Router::Access;
  using namespace msg::in;
  router.add(SessionCommand, A::SignedOn, [this](StandinClient &c, const QString &p) { command(c, p); });
  router.add(PmSend, A::SignedOn, [this](StandinClient &c, const QString &p) { pm(c, p); });
  router.add(PmSendTyping, A::SignedOn, [this](StandinClient &c, const QString &p) { typing(c, p); });
  router.add(UserLocate, A::SignedOn, [this](StandinClient &c, const QString &p) { locate(c, p); });
  router.add(ProfileSave, A::SignedOn, [this](StandinClient &c, const QString &p) { saveProfile(c, p); });
  router.add(ProfileGet, A::SignedOn, [this](StandinClient &c, const QString &p) { profile(c, p); });
  router.add(BuddySaveList, A::SignedOn, [this](StandinClient &c, const QString &p) { saveBuddies(c, p); });
  router.add(BuddyAdd, A::SignedOn, [this](StandinClient &c, const QString &p) { addBuddy(c, p); });
  router.add(DirectSignal, A::SignedOn, [this](StandinClient &c, const QString &p) { direct(c, p); });
}

void MemberService::signedOn(StandinClient &c) {
  sendRoster(c);
  m_hub.tellWatchers(c, '+');
}

// The marks given to tellWatchers are '+' for arriving, '-' for leaving and 'u' for a changed away
// state.
void MemberService::signedOff(StandinClient &c) {
  m_hub.tellWatchers(c, '-');
}

// The whole list, then one quiet batch with the buddies online now.
void MemberService::sendRoster(StandinClient &c) {
  const Account *account = m_hub.accounts().find(c.nick);
  if (!account) return;
  QString roster;
  QString online;
  for (const QString &entry : account->buddies) {
    roster += entry + ':';
    // An entry is group, dot, nick, and the first dot divides them: "Work.J.R" is the nick "J.R"
    // in the group "Work". A group name therefore can't hold a dot, but a nick can.
    const QString nick = entry.mid(entry.indexOf('.') + 1);
    if (StandinClient *buddy = m_hub.online(nick))
      online += m_hub.statusRecord(*buddy, '+', Hub::buddyGroup(*account, nick)) + ':';
  }
  // Sent even when the list is empty, so the client can clear what it shows; the presence batch
  // follows only if somebody is online.
  c.send(msg::out::BuddyRoster, roster);
  if (!online.isEmpty()) c.send(msg::out::BuddyStatusChanged, online);
}

void MemberService::command(StandinClient &c, const QString &payload) {
  const QString lower = payload.toLower();
  // The bare word or the word and a space, so "/awayfoo" goes on to the console as an unknown
  // command.
  if (lower == QLatin1String("/away") || lower.startsWith(QLatin1String("/away "))) {
    // Skips "/away" and its space. The bare command has only five characters, so mid(6) gives an
    // empty text and the default "Away" is used. The text is taken from payload, not lower, to
    // keep its capitals.
    const QString text = payload.mid(6).trimmed();
    setAway(c, true, text.isEmpty() ? QStringLiteral("Away") : text.left(200));
  } else if (lower.trimmed() == QLatin1String("/back")) {
    setAway(c, false, {});
  } else {
    console(c, payload);
  }
}

void MemberService::setAway(StandinClient &c, bool away, const QString &text) {
  // The client's own fields are set before tellWatchers runs, since the watchers' records are made
  // from them.
  c.away = away;
  // Watchers get the text inside their presence records: one line, no separators.
  c.awayText.clear();
  for (const QChar ch : text)
    if (ch.unicode() >= 0x20) c.awayText += ch;
  c.send(msg::out::AwayChanged, msg::flag(away) + QLatin1Char(';') + c.awayText);
  m_hub.tellWatchers(c, 'u');
}

void MemberService::console(StandinClient &c, const QString &line) {
  // The first word alone picks the command, in any case. A line that begins with a space has an
  // empty first word and is answered as unknown, while a blank line gets no reply.
  const QString word = line.section(' ', 0, 0).toLower();
  auto reply = [&c](const QString &text) { c.send(msg::out::ConsoleReply, text); };
  if (word == QLatin1String("/help")) {
    reply(QStringLiteral("Commands: /who, /rooms, /time, /myaddress, /away [text], /back"));
  } else if (word == QLatin1String("/who")) {
    QStringList nicks;
    for (const StandinClient *other : m_hub.signedOn()) nicks.append(other->nick);
    reply(QStringLiteral("Online (%1): %2").arg(nicks.size()).arg(nicks.join(QStringLiteral(", "))));
  } else if (word == QLatin1String("/rooms")) {
    // One reply for each room, so a server without rooms answers nothing.
    for (const auto &room : m_hub.rooms().all())
      reply(QStringLiteral("%1 (%2)").arg(room->name).arg(room->members.size()));
  } else if (word == QLatin1String("/time")) {
    reply(QLocale::c().toString(Clock::now(), QStringLiteral("M/d/yyyy - h:mm:ss AP")));
  } else if (word == QLatin1String("/myaddress") || word == QLatin1String("/ip")) {
    // The address this server sees the member at, as a partner's link would.
    c.send(msg::out::SessionOwnAddress, QHostAddress(c.peerAddress()).toString());
  } else if (!line.trimmed().isEmpty()) {
    reply(QStringLiteral("Unknown command: %1 (try /help)").arg(line.left(100)));
  }
}

void MemberService::pm(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ':', 2);
  if (f.size() < 2) return;
  // Refused as a whole instead of being cut, so the sender knows that nothing arrived.
  if (f[1].size() > kMaxPmText) {
    m_hub.attention(c, QStringLiteral("A private message has at most %1 characters; yours was not sent.")
                           .arg(kMaxPmText));
    return;
  }
  // The sender's name comes from the connection, never from the payload, so nobody can write under
  // another nick. A message to somebody offline isn't kept.
  if (StandinClient *to = m_hub.online(f[0]))
    to->send(msg::out::PmText, c.nick + ':' + f[1]);
  else
    m_hub.attention(c, QStringLiteral("%1 is not online.").arg(f[0]));
}

void MemberService::typing(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ':', 2);
  // Only the four typing codes are relayed: nothing else of the sender's
  // reaches the partner this way.
  if (f.size() < 2 || f[1].size() != 1 || f[1][0] < u'1' || f[1][0] > u'4') return;
  // An offline partner is passed over in silence, unlike in pm: a typing report isn't worth a
  // notice.
  if (StandinClient *to = m_hub.online(f[0])) to->send(msg::out::PmTyping, c.nick + ':' + f[1]);
}

void MemberService::locate(StandinClient &c, const QString &nick) {
  StandinClient *who = m_hub.online(nick);
  if (!who) {
    const Account *account = m_hub.accounts().find(nick);
    // Prefers the account's spelling of the nick; a name without an account is echoed as it was
    // asked for.
    c.send(msg::out::UserLocation, QStringLiteral("-:") + (account ? account->nick : nick));
    return;
  }
  const QList<Room *> rooms = m_hub.rooms().roomsOf(who->nick);
  // One room is sent bare, several each with a closing semicolon: "+:Bob:Lobby" against
  // "+:Bob:Lobby;Games;". A member in no room gives "+:Bob:".
  QString where;
  if (rooms.size() == 1) {
    where = rooms.first()->name;
  } else {
    for (const Room *room : rooms) where += room->name + ';';
  }
  c.send(msg::out::UserLocation, QStringLiteral("+:") + who->nick + ':' + where);
}

void MemberService::saveProfile(StandinClient &c, const QString &payload) {
  Account *account = m_hub.accounts().find(c.nick);
  if (!account) return;
  if (payload.size() > kMaxProfile) {
    m_hub.attention(
        c, QStringLiteral("A profile has at most %1 characters; yours was not saved.").arg(kMaxProfile));
    return;
  }
  // Replaces the whole profile. Saving an empty one brings back the placeholder that profile
  // shows.
  account->profile = payload;
  m_hub.saveAccounts();
}

void MemberService::profile(StandinClient &c, const QString &nick) {
  const Account *account = m_hub.accounts().find(nick);
  if (!account) {
    m_hub.attention(c, QStringLiteral("There is no member called %1.").arg(nick));
    return;
  }
  // The placeholder is made for the reply and never stored, so the account still counts as having
  // no profile.
  const QString html = account->profile.isEmpty()
                           ? QStringLiteral("<i>%1 has not written a profile yet.</i>").arg(account->nick)
                           : account->profile;
  c.send(msg::out::ProfileContent, account->nick + ':' + html);
}

bool MemberService::validBuddyEntry(const QString &entry) {
  const qsizetype dot = entry.indexOf('.');
  // Refuses an entry with no dot (-1), with an empty group (0) or with nothing after the dot.
  if (dot <= 0 || dot == entry.size() - 1) return false;
  // Group and nick are measured apart: "Pals.Bob" has its dot at 4 and a size of 8, which leaves 8
  // - 4 - 1 = 3 for the nick.
  if (dot > kMaxBuddyName || entry.size() - dot - 1 > kMaxBuddyName) return false;
  // A colon would split the entry in two, since colons separate the entries in the roster and in
  // the saved list.
  for (QChar ch : entry)
    if (ch == u';' || ch == u':' || ch.unicode() < 0x20 || ch.unicode() == 0x7F) return false;
  return true;
}

void MemberService::saveBuddies(StandinClient &c, const QString &payload) {
  Account *account = m_hub.accounts().find(c.nick);
  if (!account) return;
  QStringList entries;
  QSet<QString> nicks;
  for (const QString &entry : msg::split(payload, ':')) {
    // Bad entries, and those beyond the 300th kept, are skipped one by one; the rest of the list
    // is still saved.
    if (!validBuddyEntry(entry) || entries.size() >= kMaxBuddies) continue;
    // A nick is in one group only: the first that names it.
    const QString nick = entry.mid(entry.indexOf('.') + 1).toLower();
    // Nicks are compared in lower case: after "Work.Bob", an entry "Family.bob" is dropped.
    if (nicks.contains(nick)) continue;
    nicks.insert(nick);
    entries.append(entry);
  }
  m_hub.setBuddies(*account, entries);
  m_hub.saveAccounts();
  sendRoster(c);
}

void MemberService::addBuddy(StandinClient &c, const QString &nick) {
  Account *account = m_hub.accounts().find(c.nick);
  const Account *buddy = m_hub.accounts().find(nick.trimmed());
  if (!account) return;
  if (!buddy) {
    m_hub.attention(c, QStringLiteral("There is no member called %1.").arg(nick));
    return;
  }
  // An empty group means the nick isn't on the list yet, as a valid entry always has one. A member
  // already listed, or a full list, changes nothing, and the roster below shows the list as it
  // stands.
  if (Hub::buddyGroup(*account, buddy->nick).isEmpty() && account->buddies.size() < kMaxBuddies) {
    m_hub.setBuddies(*account, account->buddies + QStringList{QStringLiteral("Buddies.") + buddy->nick});
    m_hub.saveAccounts();
  }
  sendRoster(c);
}

void MemberService::direct(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, ':', 3);
  if (f.size() < 3) return;
  StandinClient *partner = m_hub.online(f[0]);
  if (!partner) {
    // Only code 1 earns a notice; the other codes to somebody offline are dropped silently.
    if (f[1] == QLatin1String("1")) m_hub.attention(c, QStringLiteral("%1 is not online.").arg(f[0]));
    return;
  }
  // Only the five codes travel, each with the argument it may carry: a port,
  // one line of error text, or "0".
  const QString &code = f[1];
  if (code.size() != 1 || code[0] < u'1' || code[0] > u'5') return;
  if (partner == &c) return;
  // Codes 2, 4 and 5 keep this "0", whatever the sender put in the argument.
  QString argument = QStringLiteral("0");
  if (code == QLatin1String("1")) {
    // The partner connects to the address this server sees the sender at.
    if (!isPort(f[2]) || c.peerAddress() == 0) return;
    argument = f[2];
  } else if (code == QLatin1String("3")) {
    argument.clear();
    // Control characters go first and the cut to 200 comes after, so only kept characters count.
    for (const QChar ch : f[2])
      if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) argument += ch;
    argument.truncate(kMaxLinkError);
  }
  // The address travels as one decimal number, not in the dotted form that /myaddress shows. The
  // argument comes last because error text may itself contain colons.
  partner->send(msg::out::DirectNotice,
                QStringList{c.nick, QString::number(c.peerAddress()), code, argument}.join(':'));
}
