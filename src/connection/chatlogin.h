#pragma once

#include <QWidget>

class QLabel;

// The first window: the saved accounts and the login button.
class ChatLogin : public QWidget {
  Q_OBJECT
 public:
  explicit ChatLogin(QWidget *parent = nullptr);

  void DoSkin() {}  // keeps its own colours

 Q_SIGNALS:
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QLabel *m_version = nullptr;
};
