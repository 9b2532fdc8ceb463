#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

#include <functional>

class ChatSettings;
class QLabel;
class QLineEdit;
class Sender;
namespace in {
struct RoomInvitation;
}

// "Invite: <room>": who invites the member into which room. Accept joins
// (a protected room through a password prompt of its own), Decline only
// closes. One window per invitation; it deletes itself on close, and every
// one opens where the last one was.
class ChatInvite : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  struct Services {
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    // Joined and live.
    std::function<bool(const QString &room)> isInRoom;
    // The room window forward, "You are already located in: ", then the
    // room's tab.
    std::function<void(const QString &room)> showAlreadyInRoom;
    // A password prompt of its own for the room, which sends the join.
    std::function<void(const QString &room)> askPassword;
  };

  ChatInvite(const Services &services, const in::RoomInvitation &invitation, QWidget *parent = nullptr);

  // Tagy: the room the invitation is about.
  const QString &room() const { return m_room; }
  const QString &inviter() const { return m_inviter; }
  // Text1: the protected flag as it came.
  const QString &flag() const { return m_flag; }
  bool passwordNoteShown() const;
  bool closed() const { return m_closed; }

  void Accept();
  void Decline();

  void DoSkin() override;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  Services m_s;
  QString m_room;
  QString m_inviter;
  QString m_flag;
  bool m_closed = false;
  QWidget *m_titleStrip = nullptr;   // Picture2
  QWidget *m_frame = nullptr;        // Picture1
  QWidget *m_buttons = nullptr;      // Picture4
  QLabel *m_heading = nullptr;       // Label7
  QLabel *m_text = nullptr;          // Label1
  QLabel *m_roomLabel = nullptr;     // Label2
  QLabel *m_inviterLabel = nullptr;  // Label3
  QLabel *m_note = nullptr;          // Label4
};
