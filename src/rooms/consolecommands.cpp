/*
 * Decides what a console line does: handled here, refused, or sent to the server. Send serves
 * typed lines and reports what becomes of the input line; Perform runs lines silently with fewer
 * checks. Both recognise a join through ConsoleJoinRoom and reach the outside only through the
 * hooks, most of which may be unset.
 */
#include "rooms/consolecommands.h"

#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "rooms/joinrequests.h"

// "/JOIN Lobby" gives "Lobby". "/join " with nothing after it gives an empty name, which is still
// a join.
std::optional<QString> ConsoleJoinRoom(const QString &line) {
  if (line.left(6).toLower() != QLatin1String("/join ")) return std::nullopt;
  return line.mid(6);
}

ConsoleRooms *ConsoleCommands::rooms() const {
  return m_hooks.rooms ? m_hooks.rooms() : nullptr;
}

void ConsoleCommands::send(const OutMessage &message) const {
  // A closed link sends nothing; the console goes on as if it had.
  if (m_hooks.sender) m_hooks.sender->SendPacket(message);
}

ConsoleCommands::Input ConsoleCommands::Send(const QString &line) {
  // The trimmed, lower-case copy serves only for comparing; the server gets the line as typed.
  const QString command = line.trimmed().toLower();
  const bool local =
      line.isEmpty() || command == QLatin1String("/clear") || command == QLatin1String(kGameMenuCommand);
  // A closed link would swallow the line without a word.
  if (!local && m_hooks.linkUp && !m_hooks.linkUp()) {
    if (m_hooks.append) m_hooks.append(m_history.refuse(line, NotSentWhy::LinkDown));
    return Input::Reset;
  }
  if (const std::optional<QString> room = ConsoleJoinRoom(line)) {
    ConsoleRooms *r = rooms();
    // A tab whose room was cut off does not count as being in it, so the join is sent again.
    if (r && r->IsInRoom(*room)) {
      r->ShowAlreadyInRoom(*room);
      return Input::Keep;
    }
    if (m_hooks.joins) m_hooks.joins->asked(*room);
    send(out::RoomJoin(*room));
    return Input::Reset;
  }
  if (line.isEmpty()) return Input::Keep;
  if (command == QLatin1String("/clear")) return Input::Clear;
  if (command == QLatin1String(kGameMenuCommand)) {
    if (m_hooks.append)
      m_hooks.append(
          QStringLiteral("Tavemo Texas Holdem Game Menu Activated on Buddylist now, Welcome to Tavemo "
                         "Development Team ") +
          (m_hooks.myNick ? m_hooks.myNick() : QString()) + u'!');
    if (m_hooks.enableGameMenu) m_hooks.enableGameMenu();
    return Input::Reset;
  }
  if (command.startsWith(QLatin1String("/invite "))) {
    invite(line.mid(8));
    return Input::Reset;
  }
  send(out::SessionCommand(line));
  return Input::Reset;
}

void ConsoleCommands::invite(const QString &nick) {
  const ConsoleRooms *r = rooms();
  const QStringList candidates = r ? r->InviteRooms() : QStringList();
  const auto print = [this](const QString &text) {
    if (m_hooks.append) m_hooks.append(text);
  };
  if (candidates.isEmpty()) {
    print(QStringLiteral("No Channel To Invite User: ") + nick);
  } else if (candidates.size() == 1) {
    // With one candidate the invitation goes out at once; with several the choice is left to the
    // hook, and nothing is sent from here.
    send(out::RoomInvite(nick, candidates.first()));
    print(QStringLiteral("Inviting User: ") + nick + QStringLiteral(" To Join Channel: ") +
          candidates.first());
  } else {
    if (m_hooks.pickInviteRoom) m_hooks.pickInviteRoom(nick, candidates);
    print(QStringLiteral("Inviting User: ") + nick);
  }
}

void ConsoleCommands::Perform(const QString &line) {
  if (const std::optional<QString> room = ConsoleJoinRoom(line)) {
    const ConsoleRooms *r = rooms();
    // Any tab with that caption stops the join, even one cut off, unlike in Send.
    if (!r || !r->HasRoomTab(*room)) send(out::RoomJoin(*room));
    return;
  }
  if (!line.isEmpty()) send(out::SessionCommand(line));
}
