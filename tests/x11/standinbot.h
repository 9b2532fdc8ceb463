#pragma once

// A member of the stand-in with no window on the desktop, for the X11 tests
// that need another member there. Header only: the tests that include it
// link tools/standin-load/loadmember.cpp.

#include "connection/outmessage.h"
#include "loadmember.h"
#include "support/testhelpers.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Signed on over a loopback connection of its own, speaking the client's
// frames, doing what the test says.
class Bot {
 public:
  // Signs on as `nick`, or with `Goal::Register` makes the account `nick`
  // and leaves.
  Bot(quint16 port, const QString &nick, LoadMember::Goal goal = LoadMember::Goal::SignOn)
      : m_member(nick, nick.toLower() + QStringLiteral("-pass")) {
    m_member.setGoal(goal);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const QByteArray opening = m_member.opening();
    if (fd >= 0 &&
        (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0 ||
         ::send(fd, opening.constData(), std::size_t(opening.size()), MSG_NOSIGNAL) != opening.size())) {
      ::close(fd);
      fd = -1;
    }
    m_member.start(fd, QStringLiteral("no connection"));
  }
  // Signed on, or with `Goal::Register` registered.
  bool signedOn() {
    return waitUntil([&] { return m_member.outcome() == LoadMember::Outcome::Done; });
  }
  void send(const OutMessage &m) { m_member.send(m); }

 private:
  LoadMember m_member;
};
