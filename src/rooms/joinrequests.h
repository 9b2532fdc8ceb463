#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;
class QTimer;

// Where a join leads: a room's tab or a table's window.
enum class JoinPlace { Room, Table };

// The rooms and tables the member asked to join, until the server answers.
// The newest request holds the member's keys until the member turns to
// another window or asks for another place; a place opens forward with the
// keyboard only while its request still holds them. Joins the program makes
// by itself (the rejoins after a lost connection, the on-join commands) are
// never asked here, so their answers open quietly. Names compare ignoring
// case, as the room tabs do. It outlives the room window: a request made
// with no room window open is answered into a new one.
class JoinRequests {
 public:
  enum class State {
    Holding,  // the newest, the member's keys held for it
    Waiting,  // its keys are kept, but the member typed on elsewhere
    GivenUp,  // no answer in time: what was kept for it is told, and a late answer opens quietly
  };
  struct Request {
    quint64 id = 0;  // grows with each new request, kept when a place is asked again
    JoinPlace place = JoinPlace::Room;
    QString name;
    State state = State::Holding;
  };

  JoinRequests();
  ~JoinRequests();
  JoinRequests(const JoinRequests &) = delete;
  JoinRequests &operator=(const JoinRequests &) = delete;

  // The member asked to join `room`, or to sit at `table`, in the window
  // `from` when the window in use does not say it (a prompt gone with its
  // answer).
  void asked(const QString &room, QObject *from = nullptr) { ask(JoinPlace::Room, room, from); }
  void askedTable(const QString &table, QObject *from = nullptr) { ask(JoinPlace::Table, table, from); }
  void ask(JoinPlace place, const QString &name, QObject *from = nullptr);
  // The join of `name`, asked for before, went to the server: the server's
  // time to answer runs from now. Whether it holds the member's keys stays
  // as the member left it.
  void sent(JoinPlace place, const QString &name);

  // Told of each request as it is made, with where, and of each given up
  // for want of an answer.
  void setOnAsked(std::function<void(const Request &, QObject *from)> onAsked) {
    m_onAsked = std::move(onAsked);
  }
  void setOnGivenUp(std::function<void(const Request &)> onGivenUp) { m_onGivenUp = std::move(onGivenUp); }

  // The request that holds the member's keys, if any.
  std::optional<Request> holder() const;
  // The member turned to another window: no request holds keys any more.
  void endHold();

  // The request for `place`, if the member asked for it.
  std::optional<Request> find(JoinPlace place, const QString &name) const;
  // The answer for `place` came (it opens, or cannot): its request ends.
  std::optional<Request> answer(JoinPlace place, const QString &name);
  // A server notice refuses the newest request whose place it names; a
  // notice that names none leaves every request waiting.
  std::optional<Request> refusedBy(const QString &notice);
  // The link ended: no request made before can be answered.
  QList<Request> clear();

  bool pending(JoinPlace place, const QString &name) const { return find(place, name).has_value(); }
  // Whether `notice` names `name`: as a whole, letter case and the blanks
  // around it aside, not as a part of a longer word; a server may drop
  // the signs its messages use as separators from it.
  static bool names(const QString &notice, const QString &name);

 private:
  struct Entry;
  static bool namesAsTyped(const QString &notice, const QString &typed);
  static QString key(JoinPlace place, const QString &name);
  void giveUp(const QString &key);

  std::map<QString, std::unique_ptr<Entry>> m_requests;
  quint64 m_lastId = 0;
  std::function<void(const Request &, QObject *from)> m_onAsked;
  std::function<void(const Request &)> m_onGivenUp;
};
