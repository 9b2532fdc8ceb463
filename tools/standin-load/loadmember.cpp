/*
 * Drives one connection through a scripted exchange and records how it ended and how long that
 * took. The caller sets a goal, sends the bytes of opening() itself, then hands the connected
 * socket to start(); from there socket signals drive the rest. Received bytes go from onData()
 * through the splitter to handle(), which answers prompts until finish() settles the outcome.
 */
#include "loadmember.h"

#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "foundation/cp1252.h"

LoadMember::LoadMember(QString nick, QString password, QObject *parent)
    : QObject(parent), m_nick(std::move(nick)), m_password(std::move(password)) {
  connect(&m_socket, &QTcpSocket::readyRead, this, &LoadMember::onData);
  connect(&m_socket, &QTcpSocket::disconnected, this,
          [this] { finish(Outcome::Lost, "closed by the server"); });
  connect(&m_socket, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError) { finish(Outcome::Lost, m_socket.errorString()); });
}

// The clock starts here, not in start(), so the recorded time includes opening the connection.
// Setting Pending again lets finish() record a new result.
void LoadMember::setGoal(Goal goal, const QString &room) {
  m_goal = goal;
  m_room = room;
  m_outcome = Outcome::Pending;
  m_clock.start();
}

QByteArray LoadMember::opening() const {
  const auto frame = [](const OutMessage &m) { return *BuildServerPacket(m.payload, m.type, m.subtype); };
  if (m_goal != Goal::Register) return frame(out::SessionHello(QStringLiteral("6.1.0")));
  out::Registration r;
  r.nick = m_nick;
  r.password = m_password;
  r.email = m_nick + QStringLiteral("@example.org");
  r.lineSpeed = QStringLiteral("T1");
  r.firstName = m_nick;
  r.lastName = QStringLiteral("Load");
  r.birthDay = QStringLiteral("01");
  r.birthMonth = QStringLiteral("02");
  r.birthYear = QStringLiteral("1990");
  r.gender = QStringLiteral("Male");
  r.referralType = QStringLiteral("Website");
  r.location = QStringLiteral("Texas - Austin");
  // Both frames go out together, so the registration does not wait for an answer to the hello.
  return frame(out::SessionSignUpHello(QStringLiteral("6.1.0"))) + frame(out::RegisterSubmit(r));
}

void LoadMember::start(qintptr descriptor, const QString &why) {
  if (descriptor < 0 || !m_socket.setSocketDescriptor(descriptor)) {
    finish(Outcome::Lost, why.isEmpty() ? m_socket.errorString() : why);
    return;
  }
  // Each line goes out when written, as from a member typing.
  m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void LoadMember::send(const OutMessage &m) {
  if (m_socket.state() != QAbstractSocket::ConnectedState) return;
  m_socket.write(*BuildServerPacket(m.payload, m.type, m.subtype));
}

void LoadMember::onData() {
  const qint64 n = m_socket.bytesAvailable();
  // A failed read returns -1; clamping it to 0 commits none of the space reserved in the splitter.
  if (n > 0) m_splitter.commit(std::max<qint64>(0, m_socket.read(m_splitter.appendSpace(n), n)));
  FrameSplitter::Frame f;
  // One read can hold several frames or only part of one, so frames are taken until the splitter
  // needs more.
  for (;;) {
    const FrameSplitter::Status s = m_splitter.next(f);
    if (s == FrameSplitter::Status::NeedMore) return;
    if (s == FrameSplitter::Status::Damaged) {
      // Recorded before abort(), whose disconnected signal would otherwise settle the outcome as
      // closed by the server.
      finish(Outcome::Lost, m_splitter.damageReason());
      m_socket.abort();
      return;
    }
    handle(f.type(), f.subtype(), f.payload());
  }
}

void LoadMember::handle(int type, int subtype, QByteArrayView payload) {
  // Pings answered as the program answers them, so the stand-in pings at
  // its normal pace.
  if (type == 1 && subtype == 10) send(out::SessionPong());
  if (m_outcome == Outcome::Done) {
    if (onFrame) onFrame(type, subtype, payload);
    return;
  }
  if (m_outcome != Outcome::Pending) return;
  // Folds both numbers into one case label: type 3, subtype 2 gives 302.
  const int pair = type * 100 + subtype;
  switch (pair) {
    case 303:  // registered
      if (m_goal == Goal::Register) {
        finish(Outcome::Done);
        // The outcome is already Done, so the disconnect that follows does not turn it into Lost.
        m_socket.disconnectFromHost();
      }
      break;
    case 302:  // registration refused
    case 301:  // nick unknown
    case 403:  // attention: a refused login
      finish(Outcome::Refused, cp1252::toText(payload));
      break;
    case 104:  // login prompt
      send(out::SessionLogin(m_nick, m_password));
      break;
    case 105:  // ad banner
      send(out::SessionAdAck());
      break;
    case 106:  // signed on
      if (m_goal == Goal::SignOn)
        finish(Outcome::Done);
      else
        send(out::RoomJoin(m_room));
      break;
    case 204:  // joined
      if (m_goal == Goal::Join) finish(Outcome::Done);
      break;
    default:
      break;
  }
}

void LoadMember::finish(Outcome outcome, const QString &why) {
  // The first result stands: later socket errors or closes change neither the outcome, the reason
  // nor the time.
  if (m_outcome != Outcome::Pending) return;
  m_outcome = outcome;
  m_why = why;
  m_doneAfterMs = m_clock.elapsed();
}
