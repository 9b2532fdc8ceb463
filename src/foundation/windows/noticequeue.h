#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

// Boxes of one kind of server notice ("Success!", "Attention!"): one on
// screen at a time, the next shown when it closes. A flood of notices costs
// a bounded queue, not a box each: past kMaxWaiting the oldest waiting
// notice gives way, and a text equal to the last one is not repeated.
class NoticeQueue : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxWaiting = 20;

  NoticeQueue(QMessageBox::Icon icon, QString title, QObject *parent = nullptr);
  ~NoticeQueue() override;

  void show(const QString &text);
  // The box on screen, or null.
  QMessageBox *current() const { return m_box; }
  int waiting() const { return static_cast<int>(m_waiting.size()); }

 private:
  void showNext();

  QMessageBox::Icon m_icon;
  QString m_title;
  QPointer<QMessageBox> m_box;
  QQueue<QString> m_waiting;
};
