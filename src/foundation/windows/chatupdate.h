#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class ChatDownloader;

// The new-version notice: current and new version, the download link, and
// three answers: upgrade now, maybe later, or leave me alone for this version.
// Not modal; deletes itself on close.
class ChatUpdate : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // Finds or creates the download window when the member upgrades.
  using DownloaderSource = std::function<ChatDownloader *()>;

  explicit ChatUpdate(QWidget *parent = nullptr);

  // The three fields of the server's new-version message: the client text,
  // the new version text and the download link. Fills the notice and shows it.
  void ShowNewVersion(const QString &clientText, const QString &version, const QString &link);
  void DoSkin() override {}  // keeps its design colours

  // Without a source, each upgrade opens a new download window.
  void setDownloaderSource(DownloaderSource source) { m_downloaderSource = std::move(source); }

 private:
  void upgrade();
  void maybeLater();

  QString m_version;
  QString m_linkText;
  DownloaderSource m_downloaderSource;
  QLabel *m_client = nullptr;
  QLabel *m_newVersion = nullptr;
  QLabel *m_link = nullptr;
  QPushButton *m_upgrade = nullptr;
  QPushButton *m_later = nullptr;
  QCheckBox *m_leaveMeAlone = nullptr;
};
