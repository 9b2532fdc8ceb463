#pragma once

#include "foundation/windows/skinnable.h"

#include <QUrl>
#include <QWidget>

class ChatSettings;
class PageFetcher;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class SafeBrowser;

// A small browser window for one page of the service's web site, in the
// program's window frame: title strip, the page, a "Close" button. Links
// open in the member's web browser; the page fetches nothing else.
class WebPageWindow : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // `name` is the window's name for its stored placement.
  WebPageWindow(const QString &name, const QString &title, const QString &path, const ChatSettings *settings,
                QWidget *parent = nullptr);

  void DoSkin() override;
  SafeBrowser *view() const { return m_view; }
  QUrl address() const { return m_address; }

 Q_SIGNALS:
  void pageLoaded();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void openLink(const QUrl &link);

  const ChatSettings *m_settings;
  PageFetcher *m_fetcher;
  QUrl m_address;
  QFrame *m_frame;        // Picture1
  QFrame *m_titleStrip;   // Picture2
  QLabel *m_title;        // Label7
  SafeBrowser *m_view;    // WebBrowser1
  QFrame *m_buttonStrip;  // Picture3
  QPushButton *m_close;   // Command1
  QStatusBar *m_status;   // StatusBar1
};

// The service's help pages.
class ChatHelp : public WebPageWindow {
  Q_OBJECT
 public:
  explicit ChatHelp(const ChatSettings *settings, QWidget *parent = nullptr);
};

// The service's news pages.
class ChatNews : public WebPageWindow {
  Q_OBJECT
 public:
  explicit ChatNews(const ChatSettings *settings, QWidget *parent = nullptr);
};
