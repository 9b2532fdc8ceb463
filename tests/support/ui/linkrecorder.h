#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Records the links the program hands to the desktop instead of opening them.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  // The desktop's schemes by default; a test may watch others too.
  explicit LinkRecorder(QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                               QStringLiteral("ftp"), QStringLiteral("mailto")});
  ~LinkRecorder() override;

  QList<QUrl> opened;

 private:
  QStringList m_schemes;

 public Q_SLOTS:
  void open(const QUrl &url) { opened.append(url); }
};
