/*
 * Takes a connection from its greeting to a signed-on member, and handles registration and changes
 * to the account. A login goes from hello() through login() and loggedIn() to the ad banner; the
 * client's answer to that reaches adAck(), which completes the sign-on. Password work runs apart
 * from the handlers: the client is paused, and a callback resumes it and carries on. Accounts and
 * sessions may have changed by then, so login and registration look the account up again.
 */
#include "sessionservice.h"

#include <QFile>
#include <QPointer>

namespace {

const QString kAdBanner = QStringLiteral(
    "<html><body bgcolor='#DDEAFF' topmargin='2' leftmargin='2'><center><font face='Verdana' size='2'>"
    "<b>Tavemo</b> development server &ndash; chat on your own machine.</font></center></body></html>");

// A password's work is for a member still there: the store asks only while
// the connection object lives.
std::function<bool()> stillOpen(const StandinClient &c) {
  return [&c] { return c.isOpen(); };
}

}  // namespace

SessionService::SessionService(Hub &hub, QString motdPath, Hooks hooks)
    : m_hub(hub), m_motdPath(std::move(motdPath)), m_hooks(std::move(hooks)), m_adBanner(kAdBanner) {}

void SessionService::install(Router &router) {
  using A = Router::Access;
  using namespace msg::in;
  // Messages open to anyone arrive before sign-on, so login, registration and the ad answer check
  // the stage in their own handlers.
  router.add(SessionHello, A::Anyone, [this](StandinClient &c, const QString &p) { hello(c, p); });
  router.add(SessionSignUpHello, A::Anyone,
             [this](StandinClient &c, const QString &p) { signUpHello(c, p); });
  router.add(SessionLogin, A::Anyone, [this](StandinClient &c, const QString &p) { login(c, p); });
  router.add(SessionAdAck, A::Anyone, [this](StandinClient &c, const QString &) { adAck(c); });
  router.add(SessionPong, A::Anyone, [](StandinClient &c, const QString &) {
    // One answer clears all the missed ones, so only misses in a row add up.
    c.missedPongs = 0;
    ++c.pongsReceived;
  });
  router.add(RegisterSubmit, A::Anyone,
             [this](StandinClient &c, const QString &p) { registerAccount(c, p); });
  router.add(AccountFormatNick, A::SignedOn,
             [this](StandinClient &c, const QString &p) { formatNick(c, p); });
  router.add(AccountChangePassword, A::SignedOn,
             [this](StandinClient &c, const QString &p) { changePassword(c, p); });
  router.add(AccountGetDetails, A::SignedOn, [this](StandinClient &c, const QString &) { getDetails(c); });
  router.add(AccountUpdateDetails, A::SignedOn,
             [this](StandinClient &c, const QString &p) { updateDetails(c, p); });
}

void SessionService::hello(StandinClient &c, const QString &payload) {
  c.version = Hub::relayable(payload.left(20));
  // A hello repeated after login updates the version but brings no second prompt.
  if (c.stage == StandinClient::Stage::Greeting)
    c.send(msg::out::SessionLoginPrompt, QStringLiteral("Please log in."));
}

void SessionService::signUpHello(StandinClient &c, const QString &payload) {
  // The registration form is open on the other side: no login prompt.
  c.version = Hub::relayable(payload.left(20));
  c.signingUp = true;
}

void SessionService::login(StandinClient &c, const QString &payload) {
  // A second login on a connection past its greeting is ignored without an answer.
  if (c.stage != StandinClient::Stage::Greeting) return;
  const QList<QString> f = msg::split(payload, ':', 2);
  const QString nick = f.value(0);
  const QString password = f.value(1);
  Account *account = m_hub.accounts().find(nick);
  if (!account) {
    // Only a nick that could be registered is offered for sign-up.
    if (const QString problem = nickProblem(nick); !problem.isEmpty()) {
      m_hub.attention(c, QStringLiteral("Login refused: ") + problem);
      return;
    }
    QString shown = nick;
    shown.remove(';');
    // The member may now fill in the registration form on this connection.
    c.signingUp = true;
    c.send(msg::out::RegisterNickUnknown,
           QStringLiteral("%1;The nickname %1 is not registered. Would you like to register it now?")
               .arg(shown));
    return;
  }
  // The hash is worked out by a worker; this member's later frames wait.
  c.pause();
  // The callback gets copies of the nick and the salt instead of the account pointer, because the
  // account may be removed before the check is done. The nick is the account's spelling, not the
  // one typed.
  m_hub.accounts().verifyLater(
      *account, password, &c,
      [this, &c, nick = account->nick, salt = account->salt](bool ok) {
        c.resume();
        loggedInAs(c, nick, salt, ok);
      },
      stillOpen(c));
}

// Finds the account again by nick. If its salt is no longer the one captured at the start, the
// password has been replaced since, and the login counts as one with a wrong password.
void SessionService::loggedInAs(StandinClient &c, const QString &nick, const QByteArray &salt,
                                bool passwordOk) {
  // A registration whose account could not be stored is undone meanwhile.
  const Account *account = m_hub.accounts().find(nick);
  if (!account) {
    m_hub.attention(c, QStringLiteral("Login refused: %1 is not registered.").arg(nick));
    c.closeAfterSending();
    return;
  }
  // The password was checked against the hash the account had then.
  loggedIn(c, *account, passwordOk && account->salt == salt);
}

void SessionService::loggedIn(StandinClient &c, const Account &account, bool passwordOk) {
  // A connection that closed meanwhile is back at the greeting, and is gone
  // at the next turn of the loop: it must not enter the sessions.
  if (c.stage != StandinClient::Stage::Greeting || !c.isOpen()) return;
  // A wrong password costs the connection, whereas a nick that is not registered leaves it open
  // for the registration form.
  if (!passwordOk) {
    m_hub.attention(c, QStringLiteral("Login refused: wrong password for %1.").arg(account.nick));
    c.closeAfterSending();
    return;
  }
  // Asked only after the password proved right, so others learn nothing here about a suspension.
  if (m_hub.barred(account.nick)) {
    m_hub.attention(c, QStringLiteral("Login refused: the account %1 is suspended.").arg(account.nick));
    c.closeAfterSending();
    return;
  }
  // A copy: closing changes the sessions.
  for (StandinClient *other : m_hub.sessionsOf(account.nick)) {
    // An account has one session at a time and the newest wins. The old ones are signed off before
    // setLoggedIn() records this one, and each is told why before its connection closes.
    m_hub.attention(*other, QStringLiteral("You have been logged in from another place."));
    m_hooks.signOff(*other);
    other->closeAfterSending();
  }
  m_hub.setLoggedIn(c, account.nick);
  c.send(msg::out::SessionNickConfirmed, c.nick);
  // The member is logged in but not yet signed on: handlers with SignedOn access stay closed until
  // the client answers and adAck() runs.
  c.send(msg::out::SessionAdBanner, m_adBanner);
}

void SessionService::adAck(StandinClient &c) {
  if (c.stage != StandinClient::Stage::LoggedIn) return;
  const Account *account = m_hub.accounts().find(c.nick);
  if (!account) return;
  // Comes before the count is read and before the signedOn hook runs, so both find the member
  // signed on.
  m_hub.setSignedOn(c);
  c.missedPongs = 0;
  QStringList rights;
  // The flags keep the order of the account's array, the same positions that RoomService tests as
  // rights[3] to rights[5].
  for (bool r : account->rights) rights.append(msg::flag(r));
  c.send(msg::out::SessionSignedOn, rights.join(';'));
  c.send(msg::out::FloodLimitUpdate, QString::number(Hub::kFloodLimit));
  // Remembers the number this client was shown, taken once so that the stored and the sent value
  // agree.
  c.onlineCountShown = m_hub.signedOnCount();
  c.send(msg::out::SessionOnlineCount, QString::number(c.onlineCountShown));
  c.send(msg::out::AccountScore, QString::number(account->score));
  // A copy, because replace() edits in place and the stored profile has to keep its line ends.
  QString profile = account->profile;
  c.send(msg::out::ProfileOwnText, profile.replace(QStringLiteral("\r\n"), QStringLiteral("\r")));
  QFile motd(m_motdPath);
  // Read anew at each sign-on, so an edited file shows without a restart. An empty path or a file
  // that does not open means no message, and at most 64 KiB are sent.
  if (!m_motdPath.isEmpty() && motd.open(QIODevice::ReadOnly))
    c.send(msg::out::SessionMotd, QString::fromUtf8(motd.read(64 * 1024)));
  // Last, so that whatever the hook sends follows the member's own sign-on data.
  m_hooks.signedOn(c);
}

// Returns an empty string for a usable nick, otherwise the text to show. login() uses it as well,
// to decide whether to offer sign-up.
QString SessionService::nickProblem(const QString &nick) {
  if (nick.size() < 3 || nick.size() > 12) return QStringLiteral("A nickname has 3 to 12 characters.");
  // Holds ":" and ";", which separate fields in the messages. A nick containing one would shift
  // the fields that follow it.
  static const QString forbidden = QStringLiteral("@ <\u00B9\u00B2\u00B3-+:.;(),*");
  for (QChar ch : nick)
    if (forbidden.contains(ch) || ch.unicode() < 33 || ch.unicode() == 127)
      return QStringLiteral("The character \"%1\" cannot be part of a nickname.").arg(ch);
  if (nick.compare(QStringLiteral("chanhost"), Qt::CaseInsensitive) == 0 ||
      nick.compare(QStringLiteral("buddies"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("The nickname %1 is reserved.").arg(nick);
  return {};
}

QString SessionService::passwordProblem(const QString &password) {
  if (password.size() < 5 || password.size() > 16)
    return QStringLiteral("A password has 5 to 16 characters.");
  // The registration answer carries "nick;password:message".
  if (password.contains(':')) return QStringLiteral("A password cannot contain \":\".");
  return {};
}

void SessionService::registerAccount(StandinClient &c, const QString &payload) {
  if (c.stage != StandinClient::Stage::Greeting) return;
  const QList<QString> f = msg::split(payload, msg::kField);
  // Fields 0 to 11 are all there from here on, which is why registered() can index them without
  // checks.
  if (f.size() < 12) {
    c.send(msg::out::RegisterFailed, QStringLiteral("The registration form is incomplete."));
    return;
  }
  const QString nick = f[0];
  QString problem = nickProblem(nick);
  if (problem.isEmpty()) problem = passwordProblem(f[1]);
  // Looked up only when nick and password are both acceptable, so the member gets the first
  // problem found and no more than one.
  if (problem.isEmpty() && m_hub.accounts().find(nick))
    problem = QStringLiteral("The nickname %1 is already taken.").arg(nick);
  if (!problem.isEmpty()) {
    c.send(msg::out::RegisterFailed, problem);
    return;
  }
  c.pause();
  // The callback keeps its own copy of the form, since the whole of it is needed once the hash is
  // ready.
  m_hub.accounts().hashLater(
      f[1], &c,
      [this, &c, f](const PasswordHash &password) {
        c.resume();
        registered(c, f, password);
      },
      stillOpen(c));
}

void SessionService::registered(StandinClient &c, const QList<QString> &f, const PasswordHash &password) {
  // Nobody is left to use the account.
  if (!c.isOpen()) return;
  const QString &nick = f[0];
  // Someone may have taken the nick while the hash was worked out.
  if (m_hub.accounts().find(nick)) {
    c.send(msg::out::RegisterFailed, QStringLiteral("The nickname %1 is already taken.").arg(nick));
    return;
  }
  // The account is in the store from this moment, before it is on disk, so a second registration
  // of the nick is refused while the save is running.
  Account &a = m_hub.accounts().create(nick, password);
  a.email = f[2];
  a.lineSpeed = f[3];
  a.firstName = f[4];
  a.lastName = f[5];
  a.homepage = f[6];
  a.birthday = f[7];
  a.gender = f[8];
  a.referralType = f[9];
  a.referral = f[10];
  a.location = f[11];
  // "Your account is ready" once it is on disk; a refusal, and no account,
  // when it could not be stored.
  const QPointer<StandinClient> client(&c);
  // Saving may finish after the client is gone; the QPointer is null then and the answer is
  // skipped. The nick is a reference into the form, but capturing it by value copies the string.
  m_hub.saveAccounts(
      [client, nick, secret = f[1]] {
        if (client)
          client->send(
              msg::out::RegisterSucceeded,
              QStringLiteral("%1;%2:Welcome to Tavemo, %1! Your account is ready; log in to start chatting.")
                  .arg(nick, secret));
      },
      [this, client, nick, account = &a] {
        // The address is compared before the account is touched, so one that was removed or
        // replaced meanwhile is left alone. An account somebody has logged into is kept as well.
        if (m_hub.accounts().find(nick) == account && m_hub.sessionsOf(nick).isEmpty())
          m_hub.accounts().remove(*account);
        if (client)
          client->send(
              msg::out::RegisterFailed,
              QStringLiteral("The account %1 could not be stored; please try again later.").arg(nick));
      });
}

void SessionService::formatNick(StandinClient &c, const QString &payload) {
  Account *account = m_hub.accounts().find(c.nick);
  // Equal but for case means the same length and letters, so nickProblem() need not run again:
  // "bob" may become "BOB" but not "bobby".
  if (!account || payload.compare(c.nick, Qt::CaseInsensitive) != 0) {
    m_hub.attention(c, QStringLiteral("Only the letter case of a nickname can change."));
    return;
  }
  account->nick = payload;
  c.nick = payload;
  m_hub.saveAccounts();
  // Runs after both spellings are changed, because code such as RoomService::renameMember takes
  // the new one from c.nick.
  m_hooks.nickChanged(c);
  c.send(msg::out::SessionNickConfirmed, c.nick);
}

// Works in two steps, first checking the old password, then hashing the new one. The client stays
// paused across both, so every way out of the callbacks has to call resume() once; a path without
// it would leave the member's later messages waiting.
void SessionService::changePassword(StandinClient &c, const QString &payload) {
  Account *account = m_hub.accounts().find(c.nick);
  const QList<QString> f = msg::split(payload, ';', 2);
  if (!account || f.size() < 2) {
    passwordNotChanged(c);
    return;
  }
  c.pause();
  m_hub.accounts().verifyLater(
      *account, f[0], &c,
      [this, &c, account, f](bool ok) {
        if (!ok) {
          c.resume();
          passwordNotChanged(c);
          return;
        }
        // Checked only once the old password is confirmed, so a wrong old password is reported
        // first. Lengths 5 and 16 are both accepted.
        if (f[1].size() < 5 || f[1].size() > 16) {
          c.resume();
          m_hub.attention(c,
                          QStringLiteral("The password was not changed: a password has 5 to 16 characters."));
          return;
        }
        m_hub.accounts().hashLater(
            f[1], &c,
            [this, &c, account, f](const PasswordHash &password) {
              c.resume();
              // A login check still running for this account holds the earlier salt, which
              // loggedInAs() compares with the current one.
              AccountStore::setPassword(*account, password);
              m_hub.saveAccounts();
              c.send(msg::out::AccountStoredPassword, f[1]);
              c.send(msg::out::NoticeSuccess, QStringLiteral("Your password has been changed."));
            },
            stillOpen(c));
      },
      stillOpen(c));
}

void SessionService::passwordNotChanged(StandinClient &c) {
  m_hub.attention(c, QStringLiteral("The password was not changed: the old password is not correct."));
}

void SessionService::getDetails(StandinClient &c) {
  const Account *a = m_hub.accounts().find(c.nick);
  if (!a) return;
  // The client sees one name field. Trimming removes the blank left over when either part is
  // empty.
  const QString name = (a->firstName + ' ' + a->lastName).trimmed();
  c.send(msg::out::AccountDetails, QStringList{a->email, name, a->homepage}.join(msg::kField));
}

void SessionService::updateDetails(StandinClient &c, const QString &payload) {
  Account *a = m_hub.accounts().find(c.nick);
  if (!a) return;
  const QList<QString> f = msg::split(payload, msg::kField, 3);
  // The three fields replace what was stored, and one missing from the payload is stored as empty.
  a->email = f.value(0);
  const QString name = f.value(1).trimmed();
  // Splits at the first blank: "Anna Maria Berg" gives the first name "Anna" and the last name
  // "Maria Berg", while "Anna" alone leaves the last name empty.
  const qsizetype blank = name.indexOf(' ');
  a->firstName = blank < 0 ? name : name.left(blank);
  a->lastName = blank < 0 ? QString() : name.mid(blank + 1);
  a->homepage = f.value(2);
  m_hub.saveAccounts();
  c.send(msg::out::AccountDetailsSaved, QStringLiteral("Your account details have been saved."));
}
