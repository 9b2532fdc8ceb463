#pragma once

#include "connection/outmessage.h"
#include "foundation/windows/skinnable.h"
#include "rooms/creationrules.h"
#include "rooms/joinrequests.h"

#include <QSize>
#include <QTimer>
#include <QWidget>

#include <optional>

class ChatSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class Sender;

// The form shared by the room and table creation dialogs: a name, an
// optional password and a description, checked by the creation rules in
// the subclass's words,
// then a short progress and the request to the server, whose answer opens
// what was created. The dialog deletes itself when closed.
class CreationForm : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  struct Look {
    QString objectName;
    QString title;
    QString heading;      // the strip's text before and after the progress
    QString doneHeading;  // the strip's text once the request has gone
    QString nameLabel;
    QString descriptionLabel;
    QString nameField;         // names the field in a refusal of its text
    QString descriptionField;  // likewise
    int nameMax = 0;
    int passwordMax = 0;
    int descriptionMax = 0;  // counted as the wire writes it
    bool tabLeavesDescription = false;
    QSize size;
  };

  // Checks the input and, when it passes, starts the progress that ends in
  // the request; a refusal shows its box and leaves the dialog as it is.
  void Create();
  bool creating() const { return m_stepTimer.isActive(); }
  QString heading() const;

  void DoSkin() override;

  // The joins the member asked for: what is created is one, asked from here.
  void setJoinRequests(JoinRequests *joins) { m_joins = joins; }

 protected:
  CreationForm(const Look &look, ChatSettings *settings, Sender *sender, QWidget *parent);
  void closeEvent(QCloseEvent *event) override;

  virtual std::optional<QString> refusal(const creation::Input &input) const = 0;
  virtual OutMessage message(const creation::Fields &fields) const = 0;
  // What the server opens once it has created it.
  virtual JoinPlace place() const = 0;

  QLineEdit *nameBox() const { return m_name; }

 private:
  void step();
  void limitDescription();

  Look m_look;
  ChatSettings *m_settings;
  Sender *m_sender;
  JoinRequests *m_joins = nullptr;
  QWidget *m_titleStrip = nullptr;          // Picture2
  QWidget *m_frame = nullptr;               // Picture1
  QWidget *m_buttons = nullptr;             // Picture4
  QLabel *m_heading = nullptr;              // Label7
  QList<QLabel *> m_labels;                 // Label1, Label2
  QLineEdit *m_name = nullptr;              // ChanName
  QPlainTextEdit *m_description = nullptr;  // ChanTopic
  QCheckBox *m_isPass = nullptr;            // IsPass
  QLineEdit *m_password = nullptr;          // ChanPass
  QPushButton *m_create = nullptr;          // XPButton1
  QProgressBar *m_progress = nullptr;       // ProgressBar1
  QTimer m_stepTimer;
  int m_step = 0;
  bool m_sent = false;
  creation::Fields m_fields;
};
