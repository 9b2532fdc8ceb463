#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

class QLabel;
class SafeBrowser;
class QPushButton;

// "Server Message.": the message of the day and server notices. One
// window; a new notice replaces the one on show. Closing it drops the
// notice; the next one opens it again.
class ChatSrvMSG : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatSrvMSG(QWidget *parent = nullptr);

  void ShowServerText(const QString &html);
  // Shows the held notice again.
  void RefreshIT();
  void DoSkin() override {}

  QString noticeText() const { return m_text; }
  SafeBrowser *view() const { return m_view; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QString m_text;
  QLabel *m_title = nullptr;
  SafeBrowser *m_view = nullptr;
  QPushButton *m_close = nullptr;
};
