#pragma once

#include "foundation/windows/skinnable.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class ChatSettings;
class QLabel;
class QListWidget;
class Sender;

// "Select Channel to Invite..": the rooms the member is in, for inviting a
// member into one of them. One chooser, refilled by every invitation with
// several rooms; it keeps no placement.
class ChatSendInvite : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  ChatSendInvite(Sender *sender, ChatSettings *settings, QWidget *parent = nullptr);

  // Text1 and List1: whom to invite, into which rooms (in tab order); the
  // first room is chosen.
  void Fill(const QString &nick, const QStringList &rooms);
  const QString &nick() const { return m_nick; }
  QListWidget *roomList() const { return m_list; }

  // Sends the invitation into the selected room and closes; without a
  // selection it asks for one and stays.
  void Send();

  // The box that follows an invitation: "Invite Success!" only when it went
  // out. Parented to `parent`.
  static QMessageBox *ShowInviteResult(bool sent, const QString &nick, const QString &room, QWidget *parent);
  // The last box this chooser opened, while it is open.
  QMessageBox *lastBox() const { return m_box; }

  // Closed: on its way out, even before it is deleted.
  bool closed() const { return m_closed; }

  void DoSkin() override;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  Sender *m_sender;
  ChatSettings *m_settings;
  QString m_nick;                   // Text1
  QWidget *m_titleStrip = nullptr;  // Picture2
  QWidget *m_frame = nullptr;       // Picture1
  QWidget *m_buttons = nullptr;     // Picture4
  QLabel *m_heading = nullptr;      // Label7
  QListWidget *m_list = nullptr;    // List1
  QPointer<QMessageBox> m_box;
  bool m_closed = false;
};
