#pragma once

#include <QSet>
#include <QString>

#include <functional>

// Where a join leads: a room's tab or a table's window.
enum class JoinPlace { Room, Table };

// The rooms and tables the member asked to join, until the server answers:
// the room the answer opens comes forward with the keyboard only when the
// member asked for it, and the keys typed meanwhile are held for the place
// asked. Joins the program makes by itself (the rejoins after a lost
// connection, the on-join commands) are never asked here, so their answers
// open quietly. Names compare ignoring case, as the room tabs do. It
// outlives the room window: a request made with no room window open is
// answered into a new one.
class JoinRequests {
 public:
  // The member asked to join `room`.
  void asked(const QString &room);
  // The member asked to sit at `table`.
  void askedTable(const QString &table);
  // Told of each request as it is made.
  void setOnAsked(std::function<void(JoinPlace place, const QString &name)> onAsked) {
    m_onAsked = std::move(onAsked);
  }
  // The server's answer for `room`: true when the member asked for it, and
  // the request is answered.
  bool answered(const QString &room);
  // A new sign-on: requests made before it get no answer.
  void clear() { m_rooms.clear(); }
  bool pending(const QString &room) const { return m_rooms.contains(key(room)); }

 private:
  static QString key(const QString &room) { return room.toCaseFolded(); }

  QSet<QString> m_rooms;
  std::function<void(JoinPlace place, const QString &name)> m_onAsked;
};
