#pragma once

#include "foundation/windows/skinnable.h"
#include "poker/tablecreation.h"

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

// "New Texas Hold'em": a name, an optional password and a description for a
// new table, checked here, then a short progress and the request to the
// server, whose answer opens the table. One dialog for the run; it deletes
// itself on close.
class GameCreateTable : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kSteps = 50;
  static constexpr int kStepMs = 10;

  explicit GameCreateTable(ChatSettings *settings, Sender *sender, QWidget *parent = nullptr);

  // The name box becomes "<nick>'s Table".
  void presetName(const QString &nick);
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
  void limitDescription();

  ChatSettings *m_settings;
  Sender *m_sender;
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
  poker::TableCreateFields m_fields;
};
