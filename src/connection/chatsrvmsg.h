#pragma once

#include <QTextBrowser>
#include <QWidget>

class QLabel;
class QPushButton;

// Renders server HTML without fetching anything: no pictures, style sheets
// or pages, remote or local. Links go to linkActivated, never followed here.
class NoticeView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit NoticeView(QWidget *parent = nullptr);
  QVariant loadResource(int type, const QUrl &name) override;
};

// "Server Message.": the message of the day and server notices. One
// window; a new notice replaces the one on show. Closing it drops the
// notice; the next one opens it again.
class ChatSrvMSG : public QWidget {
  Q_OBJECT
 public:
  explicit ChatSrvMSG(QWidget *parent = nullptr);

  void ShowServerText(const QString &html);
  // Shows the held notice again.
  void RefreshIT();
  Q_INVOKABLE void DoSkin() {}

  QString noticeText() const { return m_text; }
  NoticeView *view() const { return m_view; }

  // Only web and mail links leave the program.
  static bool mayOpen(const QUrl &url);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QString m_text;
  QLabel *m_title = nullptr;
  NoticeView *m_view = nullptr;
  QPushButton *m_close = nullptr;
};
