#pragma once

#include "traycontrol/windows/traybackend.h"

#include <QStringList>

// A notification area that only records what it is asked, for tests and for
// desktops without a tray; clicks are played in with activate().
class FakeTrayBackend : public TrayBackend {
  Q_OBJECT
  Q_PROPERTY(QStringList log READ log)

 public:
  struct Entry {
    Op op;
    int id;
    qint64 iconKey;  // QIcon::cacheKey, 0 for no picture
    QString shownTip;
  };

  explicit FakeTrayBackend(bool trayAvailable, QObject *parent = nullptr);

  void notify(Op op, const TrayRecord &record) override;
  bool trayAvailable() const override { return m_available; }

  const QList<Entry> &entries() const { return m_entries; }
  // One line per call: "add id=1 icon=<key> tip=<shown tip>".
  QStringList log() const;
  Q_INVOKABLE void clearLog() { m_entries.clear(); }
  // As the desktop reports a click; `reason` is a TrayActivation value.
  Q_INVOKABLE void activate(int reason);

  static QString lineFor(const Entry &entry);

 Q_SIGNALS:
  void logged(const QString &line);

 private:
  bool m_available;
  QList<Entry> m_entries;
};
