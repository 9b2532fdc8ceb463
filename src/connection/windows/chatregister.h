#pragma once

#include "foundation/windows/skin.h"
#include "foundation/windows/skinnable.h"
#include "connection/registrationrules.h"

#include <QPointer>
#include <QWidget>

class ChatSettings;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Sender;

// "New User Wizard": the sign-up form. It checks its fields while the member
// types (a failing field's caption turns red and "Create Account" stays
// disabled) and sends them as one registration message over the connection
// that is already open. Deletes itself when unloaded.
class ChatRegister : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kTextBoxes = 8;  // txtInfo(0) to txtInfo(7)
  static constexpr int kCaptions = 17;  // Label1(0) to Label1(16); 13 does not exist

  explicit ChatRegister(Sender *sender, ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  // Fills the birthday lists afresh and empties the text boxes.
  void PrepareUserReg();
  // A fresh form for a nick the server does not know, shown with the nick
  // filled in and the password field focused.
  void ShowRegistrationFor(const QString &nick);
  // The server refused the sign-up: back on the nick, its caption red, and
  // "Create Account" usable again.
  void RejectNick();
  void DoSkin() override;
  // Unloads the window without the member's cancel steps: the connection
  // stays open. Any close() by the program does the same.
  void unload();

  // The live check, run on every change of a field.
  void checkForm();
  signup::Form form() const;
  // A submission went out and no verdict has come back yet.
  bool waitingForVerdict() const { return m_waiting; }

  QLineEdit *txtInfo(int index) const { return m_txtInfo[index]; }
  // Label1(index); null for 13.
  QLabel *caption(int index) const { return m_captions[index]; }
  QComboBox *Location() const { return m_location; }
  QComboBox *Gender() const { return m_gender; }
  QComboBox *BMonth() const { return m_month; }
  QComboBox *BDay() const { return m_day; }
  QComboBox *BYear() const { return m_year; }
  QComboBox *Referal() const { return m_referral; }
  QComboBox *LineSpeed() const { return m_lineSpeed; }
  QPushButton *CmdNext() const { return m_next; }

 Q_SIGNALS:
  // The member pressed Cancel or closed the window: the connection is to
  // close and the login window to be ready again.
  void cancelled();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildFields(QWidget *frame);
  void filterNick();
  void referralPicked();
  void submit();
  QLabel *makeCaption(int index, const QString &text, QWidget *parent);
  QComboBox *makeList(const char *name, const QStringList &entries, QWidget *parent);

  Sender *m_sender;
  Skin::DialogFrame m_frame;
  ChatSettings *m_settings;
  QLineEdit *m_txtInfo[kTextBoxes] = {};
  QLabel *m_captions[kCaptions] = {};
  QComboBox *m_location = nullptr;
  QComboBox *m_gender = nullptr;
  QComboBox *m_month = nullptr;
  QComboBox *m_day = nullptr;
  QComboBox *m_year = nullptr;
  QComboBox *m_referral = nullptr;
  QComboBox *m_lineSpeed = nullptr;
  QPushButton *m_cancel = nullptr;
  QPushButton *m_next = nullptr;
  bool m_waiting = false;
  bool m_unloading = false;
};
