#pragma once

#include "connection/inpoker.h"
#include "foundation/windows/skinnable.h"

#include <QWidget>

class QLabel;
class TableLobby;

// "Invite: <table>": who invites the member to which table. Accept joins
// (a protected table through a password prompt of its own), Decline only
// closes. One window per invitation; it deletes itself on close.
class GameInvite : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  GameInvite(TableLobby &lobby, const in::TableInvitation &invitation, QWidget *parent = nullptr);

  // Tagy: the table the prompt is about.
  const QString &table() const { return m_table; }
  // Text1: the protected flag as it came.
  const QString &flag() const { return m_flag; }
  bool passwordNoteShown() const;
  bool closed() const { return m_closed; }

  void Accept();

  void DoSkin() override;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  TableLobby &m_lobby;
  QString m_table;
  QString m_flag;
  bool m_closed = false;
  QWidget *m_titleStrip = nullptr;  // Picture2
  QWidget *m_frame = nullptr;       // Picture1
  QWidget *m_buttons = nullptr;     // Picture4
  QLabel *m_heading = nullptr;      // Label7
  QLabel *m_text = nullptr;         // Label1
  QLabel *m_tableLabel = nullptr;   // Label2
  QLabel *m_inviter = nullptr;      // Label3
  QLabel *m_note = nullptr;         // Label4
};
