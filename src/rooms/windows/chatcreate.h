#pragma once

#include "foundation/windows/skinnable.h"
#include "rooms/roomcreation.h"

#include <QTimer>
#include <QWidget>

class ChatSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class Sender;

// "Create Tavemo Channel.": a name, an optional password and a topic for a
// new room, checked here, then a short progress and the request to the
// server, whose answer opens the room. One dialog at a time; it deletes
// itself on close.
class ChatCreate : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kSteps = 50;
  static constexpr int kStepMs = 10;

  explicit ChatCreate(ChatSettings *settings, Sender *sender, QWidget *parent = nullptr);

  // Checks the input and, when it passes, starts the progress that ends in
  // the request; a refusal shows its box and leaves the dialog as it is.
  void Create();
  bool creating() const { return m_stepTimer.isActive(); }
  QString heading() const;

  void DoSkin() override;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void step();
  void limitTopic();

  ChatSettings *m_settings;
  Sender *m_sender;
  QWidget *m_titleStrip = nullptr;     // Picture2
  QWidget *m_frame = nullptr;          // Picture1
  QWidget *m_buttons = nullptr;        // Picture4
  QLabel *m_heading = nullptr;         // Label7
  QList<QLabel *> m_labels;            // Label1, Label2
  QLineEdit *m_name = nullptr;         // ChanName
  QPlainTextEdit *m_topic = nullptr;   // ChanTopic
  QCheckBox *m_isPass = nullptr;       // IsPass
  QLineEdit *m_password = nullptr;     // ChanPass
  QPushButton *m_create = nullptr;     // XPButton1
  QProgressBar *m_progress = nullptr;  // ProgressBar1
  QTimer m_stepTimer;
  int m_step = 0;
  rooms::RoomCreateFields m_fields;
};
