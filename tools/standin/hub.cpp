#include "hub.h"

#include "foundation/clock.h"

#include <QTextStream>

namespace {
// Long enough for a burst of changes to share one write, short enough that
// a new member barely waits for the answer.
constexpr int kSaveDelayMs = 100;
// A crowd signing on hears one count a second, not one per member.
constexpr int kCountDelayMs = 1000;
// Members told the count in one turn of the loop: telling thousands at once
// would hold up the chat for milliseconds.
constexpr int kCountBatch = 500;
}  // namespace

Hub::Hub(AccountStore &accounts) : m_accounts(accounts) {
  m_saveTimer.setSingleShot(true);
  QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { startSave(); });
  m_countTimer.setSingleShot(true);
  QObject::connect(&m_countTimer, &QTimer::timeout, [this] { tellCount(); });
}

void Hub::onlineCountChanged() {
  if (m_countFrom > 0)
    m_countAgain = true;
  else if (!m_countTimer.isActive())
    m_countTimer.start(kCountDelayMs);
}

void Hub::tellCount() {
  const qsizetype count = signedOnCount();
  const std::optional<StandinClient::Frame> frame =
      StandinClient::frame(msg::out::SessionOnlineCount, QString::number(count));
  int told = 0;
  auto it = m_signedOn.lowerBound(m_countFrom);
  for (; frame && it != m_signedOn.end() && told < kCountBatch; ++it) {
    StandinClient *c = *it;
    if (c->onlineCountShown == count) continue;
    c->onlineCountShown = count;
    c->send(*frame);
    ++told;
  }
  if (frame && it != m_signedOn.end()) {
    // The rest in the next turn, after what came in meanwhile.
    m_countFrom = it.key();
    m_countTimer.start(0);
    return;
  }
  m_countFrom = 0;
  // Those told early in this round may have missed a later change.
  if (std::exchange(m_countAgain, false)) m_countTimer.start(kCountDelayMs);
}

void Hub::remove(StandinClient *client) {
  m_clients.remove(client);
  endSession(*client);
  m_signedOn.remove(client->id());
  unwatch(*client);
  const auto it = m_online.find(client->nick.toCaseFolded());
  if (it != m_online.end() && *it == client) m_online.erase(it);
}

StandinClient *Hub::online(const QString &nick) const {
  return m_online.value(nick.toCaseFolded());
}

void Hub::setLoggedIn(StandinClient &client, const QString &nick) {
  endSession(client);
  client.nick = nick;
  client.stage = StandinClient::Stage::LoggedIn;
  client.loggedInFor.start();
  m_sessions[nick.toCaseFolded()].append(&client);
}

void Hub::endSession(StandinClient &client) {
  if (client.stage == StandinClient::Stage::Greeting) return;
  const auto it = m_sessions.find(client.nick.toCaseFolded());
  if (it == m_sessions.end()) return;
  it->removeOne(&client);
  if (it->isEmpty()) m_sessions.erase(it);
}

void Hub::setSignedOn(StandinClient &client) {
  client.stage = StandinClient::Stage::SignedOn;
  m_online.insert(client.nick.toCaseFolded(), &client);
  m_signedOn.insert(client.id(), &client);
  watch(client);
  onlineCountChanged();
}

void Hub::setSignedOff(StandinClient &client, StandinClient::Stage stage) {
  if (client.stage == StandinClient::Stage::SignedOn && stage != StandinClient::Stage::SignedOn)
    onlineCountChanged();
  if (stage == StandinClient::Stage::Greeting) endSession(client);
  client.stage = stage;
  const auto it = m_online.find(client.nick.toCaseFolded());
  if (it != m_online.end() && *it == &client) m_online.erase(it);
  if (stage != StandinClient::Stage::SignedOn) {
    m_signedOn.remove(client.id());
    unwatch(client);
  }
}

void Hub::saveAccounts(std::function<void()> then, std::function<void()> failed) {
  m_saveWanted = true;
  if (then || failed) m_afterSave.push_back({std::move(then), std::move(failed)});
  if (!m_saveTimer.isActive()) m_saveTimer.start(Clock::interval(kSaveDelayMs));
}

// One write at a time, so they land in order: what is asked for meanwhile
// shares the next one, which starts as soon as this one is done.
void Hub::startSave() {
  m_saveTimer.stop();
  if (!m_saveWanted || m_writing) return;
  m_saveWanted = false;
  m_writing = true;
  m_accounts.saveLater(&m_saveTimer, [this, after = std::exchange(m_afterSave, {})](const QString &error) {
    m_writing = false;
    afterSave(after, error);
    startSave();
  });
}

void Hub::flushAccounts() {
  m_saveTimer.stop();
  if (!m_saveWanted) {
    m_accounts.waitForWrites();
    return;
  }
  m_saveWanted = false;
  QString error;
  m_accounts.save(&error);
  // An answer may save again; that waits for the next round.
  afterSave(std::exchange(m_afterSave, {}), error);
}

void Hub::afterSave(const std::vector<AfterSave> &after, const QString &error) const {
  if (!error.isEmpty()) reportSaveError(error);
  for (const AfterSave &a : after) {
    const std::function<void()> &f = error.isEmpty() ? a.then : a.failed;
    if (f) f();
  }
}

void Hub::reportSaveError(const QString &error) const {
  QTextStream(stderr) << "tavemo-standin: cannot write " << m_accounts.filePath() << ": " << error << '\n';
}

void Hub::attention(StandinClient &client, const QString &text) const {
  client.send(msg::out::NoticeAttention, text);
}

QString Hub::relayable(QString text) {
  text.remove(QLatin1Char(':'));
  text.remove(QLatin1Char(';'));
  return text;
}

namespace {

// What one member sent, fit for a field of another member's record: no
// record separator, no field separator where the field is not the last, no
// control characters.
QString recordField(QString text, bool last) {
  text.remove(':');
  if (!last) text.remove(';');
  text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  return text;
}

}  // namespace

QString Hub::statusRecord(const StandinClient &subject, QChar code, const QString &group) const {
  const bool inRoom = !m_rooms.roomsOf(subject.nick).isEmpty();
  const QString awayText = subject.away ? recordField(subject.awayText, true) : QString();
  return QStringList{QString(code),     group + '.' + subject.nick, msg::flag(subject.away),
                     msg::flag(inRoom), msg::flag(false),           recordField(subject.version, false),
                     awayText}
      .join(';');
}

QString Hub::buddyGroup(const Account &owner, const QString &nick) {
  for (const QString &entry : owner.buddies) {
    const qsizetype dot = entry.indexOf('.');
    const QString group = dot < 0 ? QStringLiteral("Buddies") : entry.left(dot);
    const QString name = dot < 0 ? entry : entry.mid(dot + 1);
    if (name.compare(nick, Qt::CaseInsensitive) == 0) return group;
  }
  return {};
}

void Hub::tellWatchers(const StandinClient &subject, QChar code) {
  const auto watchers = m_watchers.constFind(subject.nick.toCaseFolded());
  if (watchers == m_watchers.cend()) return;
  for (StandinClient *watcher : *watchers) {
    if (watcher == &subject) continue;
    const Account *owner = m_accounts.find(watcher->nick);
    if (!owner) continue;
    const QString group = buddyGroup(*owner, subject.nick);
    if (!group.isEmpty()) watcher->send(msg::out::BuddyStatusChanged, statusRecord(subject, code, group));
  }
}

void Hub::setBuddies(Account &owner, QStringList buddies) {
  owner.buddies = std::move(buddies);
  if (StandinClient *watcher = online(owner.nick)) {
    unwatch(*watcher);
    watch(*watcher);
  }
}

void Hub::watch(StandinClient &watcher) {
  const Account *owner = m_accounts.find(watcher.nick);
  if (!owner) return;
  QStringList &nicks = m_watching[&watcher];
  for (const QString &entry : owner->buddies) {
    // The name after the group, as buddyGroup() reads it.
    const QString nick = entry.mid(entry.indexOf('.') + 1).toCaseFolded();
    m_watchers[nick].insert(watcher.id(), &watcher);
    nicks.append(nick);
  }
}

void Hub::unwatch(const StandinClient &watcher) {
  for (const QString &nick : m_watching.take(&watcher)) {
    const auto it = m_watchers.find(nick);
    if (it == m_watchers.end()) continue;
    it->remove(watcher.id());
    if (it->isEmpty()) m_watchers.erase(it);
  }
}

QString Hub::markedNick(const Room &room, const QString &nick) {
  const Account *account = m_accounts.find(nick);
  int level = account ? account->level : 1;
  if (room.owner.compare(nick, Qt::CaseInsensitive) == 0) level = qMax(level, 2);
  switch (level) {
    case 5:
      return QStringLiteral("@\u00B3") + nick;
    case 4:
      return QStringLiteral("@\u00B2") + nick;
    case 3:
      return QStringLiteral("@\u00B9") + nick;
    case 2:
      return QStringLiteral("@") + nick;
    default:
      return nick;
  }
}
