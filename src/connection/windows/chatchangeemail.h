#pragma once

#include "foundation/windows/skin.h"
#include "foundation/windows/skinnable.h"

#include <QPointer>
#include <QWidget>

class ChatSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class Sender;

// "Update User Information..": the e-mail address, real name and website
// the server holds for the member. The server's details open it; "Change"
// sends the edited ones and the window stays until the server confirms.
// Deletes itself on close.
class ChatChangeEmail : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatChangeEmail(Sender *sender, ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  // Shows the window with the server's values.
  void ShowAccountDetails(const QString &email, const QString &realName, const QString &website);
  void DoSkin() override;

 Q_SIGNALS:
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void change();

  Sender *m_sender;
  Skin::DialogFrame m_frame;
  QLabel *m_firstLabel = nullptr;
  ChatSettings *m_settings;
  QLineEdit *m_email = nullptr;
  QLineEdit *m_name = nullptr;
  QLineEdit *m_website = nullptr;
  QPushButton *m_change = nullptr;
};
