#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Records the links the program hands to the desktop instead of opening them.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  LinkRecorder();
  ~LinkRecorder() override;

  QList<QUrl> opened;

 public Q_SLOTS:
  void open(const QUrl &url) { opened.append(url); }
};
