#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

// The "Rate Limit.." bar of the room and private-message windows: how many
// messages went out in the last seconds, against the server's limit. It only
// displays; nothing is held back because of it.
class FloodMeter : public QObject {
  Q_OBJECT
 public:
  explicit FloodMeter(int maximum, QObject *parent = nullptr);

  int value() const { return m_value; }
  int maximum() const { return m_max; }
  void setRange(int maximum, int value);

 Q_SIGNALS:
  void changed(int value, int maximum);

 private:
  int m_value = 0;
  int m_max = 0;
};

// The meters of the windows that are open. A window adds its meter when it
// loads; a destroyed meter drops out by itself.
class FloodMeters {
 public:
  void add(FloodMeter *meter);
  int count() const;

  // One more message sent: every meter up by one, to its maximum.
  void BumpFloodMeters();
  // One second passed: every meter down by one, to 0.
  void DrainFloodMeters();
  // The server announced a new limit: every meter empty, with that maximum.
  void ResetFloodMeters(int floodLimit);

 private:
  template <typename F> void forEach(F f);
  QList<QPointer<FloodMeter>> m_meters;
};
