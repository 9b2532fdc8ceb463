#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

// The keys the member types between asking to join a room and that room's
// input line having the keyboard. Until the server answers, the keyboard is
// still with the room list, the prompt or the window behind them, and the
// room comes forward only with the answer: the keys are held in order, go
// into the room's input line as its tab opens, and so do keys that reach
// another window until the room's window has the keyboard. A join with no
// answer in time gives the held keys to the window in use.
class RoomTypeAhead : public QObject {
 public:
  explicit RoomTypeAhead(QObject *parent = nullptr);
  ~RoomTypeAhead() override;

  // The member asked to join `room`: keys from now on are held for it.
  void hold(const QString &room);
  // The tab of `room` opened forward, `line` its input line with the focus.
  void open(const QString &room, QWidget *line);
  bool holding() const { return !m_room.isEmpty(); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void deliver(QKeyEvent *key);
  void giveUp();
  void stop();

  QString m_room;
  QPointer<QWidget> m_line;
  std::vector<std::unique_ptr<QKeyEvent>> m_keys;
  QTimer m_giveUp;
};
