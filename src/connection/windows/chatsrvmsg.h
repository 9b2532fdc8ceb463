#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

class ChatSettings;
class QLabel;
class QPushButton;
class QStatusBar;
class SafeBrowser;

// "Server Message.": the message of the day and server notices. One
// window; a new notice replaces the one on show. Closing it drops the
// notice; the next one opens it again.
class ChatSrvMSG : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // Without settings it wears the first-run theme and stays opaque.
  explicit ChatSrvMSG(ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  void ShowServerText(const QString &html);
  // Shows the held notice again.
  void RefreshIT();
  void DoSkin() override;

  QString noticeText() const { return m_text; }
  SafeBrowser *view() const { return m_view; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  ChatSettings *m_settings;
  QString m_text;
  QWidget *m_frame = nullptr;   // Picture1
  QWidget *m_strip = nullptr;   // Picture2
  QWidget *m_bottom = nullptr;  // Picture4
  QStatusBar *m_status = nullptr;
  QLabel *m_title = nullptr;
  SafeBrowser *m_view = nullptr;
  QPushButton *m_close = nullptr;
};
