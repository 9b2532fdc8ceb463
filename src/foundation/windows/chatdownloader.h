#pragma once

#include "foundation/windows/skinnable.h"
#include "foundation/installerdownload.h"

#include <QTimer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The installer download window: link, status line, sizes, speed and times.
// A finished download is only saved; the window says where and offers its
// folder, and names the folder where the desktop has nothing to open it
// with. Closing the window cancels a running download. Deletes itself on
// close.
class ChatDownloader : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatDownloader(QWidget *parent = nullptr);

  // Fills the address box and starts a new download of url to the installer path.
  void StartUpdate(const QString &url);
  // Stops any running download and clears the progress.
  void Reset();
  void CloseSocket();
  void DoSkin() override {}  // keeps its design colours

  void setInstallerPath(const QString &path) { m_installerPath = path; }
  QString installerPath() const { return m_installerPath; }
  InstallerDownload &download() { return m_download; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void onStateChanged(InstallerDownload::State state);
  void updateProgress();
  void updateTimes();
  void showStatus(const QString &text);
  void openFolder();
  // Where the finished download went.
  QString savedText() const;

  InstallerDownload m_download;
  QString m_installerPath;
  double m_speed = 0;
  QTimer m_progressTimer;
  QTimer m_timeTimer;

  QLineEdit *m_link = nullptr;
  QGroupBox *m_frame = nullptr;
  QProgressBar *m_bar = nullptr;
  QLabel *m_size = nullptr;
  QLabel *m_received = nullptr;
  QLabel *m_speedLabel = nullptr;
  QLabel *m_elapsed = nullptr;
  QLabel *m_remaining = nullptr;
  QLabel *m_result = nullptr;
  QPushButton *m_openFolder = nullptr;
};
