#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

class ChatSettings;
class JoinRequests;
class QGroupBox;
class QLabel;
class QLineEdit;
class Sender;

// "Password Protected..": asks for the password of a protected room or
// poker table and sends the join itself; it waits for no answer. The room
// list and the table list share one prompt, an accepted invitation opens
// one of its own. Deletes itself on close; keeps no placement.
class ChatPassword : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kPasswordMax = 15;

  explicit ChatPassword(Sender *sender, ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  // Asks for the password of `name`, a table or a room, and shows the
  // prompt. A prompt already open keeps what was typed.
  void AskPassword(const QString &name, bool isTable);
  // Where a room's join, sent with the password the member typed, is kept
  // as the member's request.
  void setJoinRequests(JoinRequests *joins) { m_joins = joins; }

  const QString &name() const { return m_name; }
  bool isTable() const { return m_isTable; }
  // What the prompt says it is for: the room or the table, by name.
  QString forText() const;

  void DoSkin() override;

 private:
  void enter();
  QString forPrefix() const;

  Sender *m_sender;
  ChatSettings *m_settings;
  JoinRequests *m_joins = nullptr;
  QString m_name;                   // Tagy
  bool m_isTable = false;           // Check1
  QWidget *m_titleStrip = nullptr;  // Picture2
  QWidget *m_frame = nullptr;       // Picture1
  QWidget *m_buttons = nullptr;     // Picture4
  QGroupBox *m_box = nullptr;       // Frame1
  QLabel *m_for = nullptr;          // names the room or table
  QLineEdit *m_password = nullptr;  // Text1
};
