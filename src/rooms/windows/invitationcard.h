#pragma once

#include "foundation/windows/skinnable.h"

#include <QSize>
#include <QWidget>

class ChatSettings;
class QLabel;

// "Invite: <place>": who invites the member to which room or table, with a
// note when the place is password protected. Accept is the subclass's,
// Decline only closes. One window per invitation; it deletes itself on
// close, and every one opens where the last one was, in its own size.
class InvitationCard : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  struct Look {
    QString objectName;
    QString heading;  // "Chat Invitation."
    QString text;     // "Has invited you to join channel:"
    QString note;     // "Note: Channel is Password Protected.."
    QSize size;
  };

  // Tagy: the place the invitation is about.
  const QString &place() const { return m_place; }
  const QString &inviter() const { return m_inviter; }
  // Text1: the protected flag as it came.
  const QString &flag() const { return m_flag; }
  bool passwordNoteShown() const;
  bool closed() const { return m_closed; }

  virtual void Accept() = 0;
  void Decline();

  void DoSkin() override;

 protected:
  InvitationCard(const Look &look, ChatSettings *settings, const QString &place, const QString &inviter,
                 const QString &flag, bool isProtected, QWidget *parent);
  void closeEvent(QCloseEvent *event) override;

 private:
  ChatSettings *m_settings;
  QString m_place;
  QString m_inviter;
  QString m_flag;
  bool m_closed = false;
  QWidget *m_titleStrip = nullptr;   // Picture2
  QWidget *m_frame = nullptr;        // Picture1
  QWidget *m_buttons = nullptr;      // Picture4
  QLabel *m_heading = nullptr;       // Label7
  QLabel *m_text = nullptr;          // Label1
  QLabel *m_placeLabel = nullptr;    // Label2
  QLabel *m_inviterLabel = nullptr;  // Label3
  QLabel *m_note = nullptr;          // Label4
};
