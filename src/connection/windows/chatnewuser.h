#pragma once

#include "foundation/windows/skin.h"
#include "foundation/windows/skinnable.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class ChatSettings;
class SavedAccountList;

// "Add Account.": adds an account already registered with the service to
// the saved accounts, or changes a saved one's password or letter case.
// It only edits the login window's list; nothing goes to the server.
class ChatNewUser : public QDialog, public Skinnable {
  Q_OBJECT
 public:
  // Without settings it wears the first-run theme.
  explicit ChatNewUser(SavedAccountList *accounts, ChatSettings *settings = nullptr,
                       QWidget *parent = nullptr);

  void DoSkin() override;
  // Puts a name into the user-name box (the change rule runs).
  void setUserName(const QString &name);

  QLineEdit *userNameBox() const { return m_name; }
  QLineEdit *passwordBox() const { return m_password; }
  QPushButton *storeButton() const { return m_store; }

 Q_SIGNALS:
  // A new row went on top: the login window selects it.
  void accountAdded(int row);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void nameChanged(const QString &text);
  void storeClicked();

  SavedAccountList *m_accounts;
  ChatSettings *m_settings;
  Skin::DialogFrame m_frame;
  QLabel *m_heading = nullptr;
  QLabel *m_nameCaption = nullptr;
  QLabel *m_passwordCaption = nullptr;
  QLineEdit *m_name = nullptr;
  QLineEdit *m_password = nullptr;
  QPushButton *m_store = nullptr;
  QPushButton *m_cancel = nullptr;
};
