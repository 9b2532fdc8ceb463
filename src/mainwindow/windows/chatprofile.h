#pragma once

#include "foundation/windows/skinnable.h"

#include <QPoint>
#include <QUrl>
#include <QWidget>

class ChatSettings;
class QLabel;
class QProgressBar;
class QPushButton;
class SafeBrowser;

// "name's Profile.": one member's profile page, one window per nick. The
// page is the member's own HTML, shown without fetching anything; its links
// open outside (web and mail addresses only), never inside the window.
class ChatProfile : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // How a new window starts: the viewer's page, or the editor's preview.
  enum class Start { Viewer, Preview };

  ChatProfile(const QString &nick, Start start, const ChatSettings *settings, QWidget *parent = nullptr);

  void DoSkin() override;
  // Replaces the page with the member's `html`, sanitised, and takes the focus.
  void ShowProfile(const QString &html);
  QString nick() const { return m_nick; }
  SafeBrowser *view() const { return m_view; }
  QString heading() const;

  // What a click on a link at `address` with the link id `linkId` does.
  void LinkClicked(const QString &linkId, const QUrl &address);
  // The id of the link at a point of the page ("" when it has none).
  QString linkIdAt(const QPoint &viewportPos) const;

 Q_SIGNALS:
  // A link with the id "radio": play its address as a radio stream.
  void radioRequested(const QUrl &address);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  const ChatSettings *m_settings;
  QString m_nick;
  QPoint m_pressedAt;
  QWidget *m_frame;          // Picture1
  QWidget *m_titleStrip;     // Picture2
  QLabel *m_title;           // Label7
  QLabel *m_statusText;      // Label1
  QProgressBar *m_progress;  // ProgressBar1
  SafeBrowser *m_view;       // WebBrowser1
  QWidget *m_buttonPanel;    // Picture4
};
