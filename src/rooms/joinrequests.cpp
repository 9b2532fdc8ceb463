/*
 * Keeps one entry for each place asked for, keyed by kind and folded name, each with its own
 * timer. ask() makes or revives an entry and gives it the hold, after endHold() took the hold from
 * any other, so at most one request is Holding. A timeout only marks an entry GivenUp; it leaves
 * the map through answer(), refusedBy() or clear(), so a late answer still finds it.
 */
#include "rooms/joinrequests.h"

#include "foundation/clock.h"

#include <QTimer>

namespace {

// Longer than a server takes to answer a join.
constexpr int kAnswerMs = 10000;

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

// Erasing an entry destroys its timer too, so no timeout can follow an answer.
struct JoinRequests::Entry {
  Request request;
  QTimer answer;  // the server's time to answer
};

JoinRequests::JoinRequests() = default;

// Defaulted here and not in the header, since deleting an Entry needs its full type.
JoinRequests::~JoinRequests() = default;

// The prefix keeps a room and a table of one name apart: the room " Lobby " gives "r:lobby", the
// table "t:lobby".
QString JoinRequests::key(JoinPlace place, const QString &name) {
  // The server names a place without the blanks the member typed around it.
  return (place == JoinPlace::Room ? QStringLiteral("r:") : QStringLiteral("t:")) +
         name.trimmed().toCaseFolded();
}

void JoinRequests::ask(JoinPlace place, const QString &name, QObject *from) {
  if (name.isEmpty()) return;
  endHold();
  const QString k = key(place, name);
  std::unique_ptr<Entry> &entry = m_requests[k];
  // A place asked for again keeps its request: what was kept for it stays
  // with it, in order.
  if (!entry) {
    entry = std::make_unique<Entry>();
    entry->request = {++m_lastId, place, name, State::Holding};
    entry->answer.setSingleShot(true);
    // The key is captured by value and looked up again in giveUp(), so nothing points into the
    // map.
    QObject::connect(&entry->answer, &QTimer::timeout, [this, k] { giveUp(k); });
  }
  // A request given up earlier is revived here with a full new wait, but keeps its id and the name
  // as first typed.
  entry->request.state = State::Holding;
  entry->answer.start(Clock::interval(kAnswerMs));
  if (m_onAsked) m_onAsked(entry->request, from);
}

void JoinRequests::sent(JoinPlace place, const QString &name) {
  const auto it = m_requests.find(key(place, name));
  if (it != m_requests.end() && it->second->request.state != State::GivenUp)
    it->second->answer.start(Clock::interval(kAnswerMs));
}

std::optional<JoinRequests::Request> JoinRequests::holder() const {
  for (const auto &[k, entry] : m_requests)
    if (entry->request.state == State::Holding) return entry->request;
  return std::nullopt;
}

void JoinRequests::endHold() {
  for (auto &[k, entry] : m_requests)
    if (entry->request.state == State::Holding) entry->request.state = State::Waiting;
}

std::optional<JoinRequests::Request> JoinRequests::find(JoinPlace place, const QString &name) const {
  const auto it = m_requests.find(key(place, name));
  if (it == m_requests.end()) return std::nullopt;
  return it->second->request;
}

std::optional<JoinRequests::Request> JoinRequests::answer(JoinPlace place, const QString &name) {
  const auto it = m_requests.find(key(place, name));
  if (it == m_requests.end()) return std::nullopt;
  // Copied first, because erase() destroys the entry.
  const Request request = it->second->request;
  m_requests.erase(it);
  return request;
}

// The map is sorted by key, not by age, so the highest id decides. With "Red" as id 3 and "Red
// Room" as id 5, a notice about "Red Room" names both and ends id 5.
std::optional<JoinRequests::Request> JoinRequests::refusedBy(const QString &notice) {
  auto newest = m_requests.end();
  for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
    if (names(notice, it->second->request.name) &&
        (newest == m_requests.end() || it->second->request.id > newest->second->request.id))
      newest = it;
  if (newest == m_requests.end()) return std::nullopt;
  const Request request = newest->second->request;
  m_requests.erase(newest);
  return request;
}

// The requests come out in key order, rooms before tables, those given up included.
QList<JoinRequests::Request> JoinRequests::clear() {
  QList<Request> out;
  for (const auto &[k, entry] : m_requests) out << entry->request;
  m_requests.clear();
  return out;
}

void JoinRequests::giveUp(const QString &k) {
  const auto it = m_requests.find(k);
  if (it == m_requests.end() || it->second->request.state == State::GivenUp) return;
  // Set before the callback runs, so that find() already shows GivenUp there.
  it->second->request.state = State::GivenUp;
  const Request request = it->second->request;
  if (m_onGivenUp) m_onGivenUp(request);
}

bool JoinRequests::names(const QString &notice, const QString &typed) {
  // A server that repeats a name in its text may drop the signs its
  // messages use as separators.
  QString bare = typed;
  bare.remove(u':').remove(u';');
  return namesAsTyped(notice, typed) || (bare != typed && namesAsTyped(notice, bare));
}

bool JoinRequests::namesAsTyped(const QString &notice, const QString &typed) {
  const QString name = typed.trimmed();
  // An empty name would be found at any position, and front() and back() need a character.
  if (name.isEmpty()) return false;
  for (qsizetype at = notice.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
       at = notice.indexOf(name, at + 1, Qt::CaseInsensitive)) {
    const qsizetype end = at + name.size();
    // An edge counts only where two word characters would touch: "Red" is not named by "Redwood",
    // but "[VIP]" is found even in "x[VIP]y".
    const bool startsWord = at == 0 || !isWordChar(notice.at(at - 1)) || !isWordChar(name.front());
    const bool endsWord = end == notice.size() || !isWordChar(notice.at(end)) || !isWordChar(name.back());
    if (startsWord && endsWord) return true;
  }
  return false;
}
