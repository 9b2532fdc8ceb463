#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>

// The boxes of one kind of server message ("Success!", "Attention!", a
// member's location ...): one on screen at a time, the next shown when it
// closes. A flood of messages costs a bounded queue, not a box each: past
// kMaxWaiting the oldest waiting notice gives way, and a notice equal to
// the last one is not repeated. Boxes are quiet (ShowQuietBox) unless asked
// otherwise: they come while the member may be typing and take no key from
// the window in use.
class NoticeQueue : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxWaiting = 20;

  struct Notice {
    QString title = {};
    QString text = {};
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Runs when its box closes, with the button pressed; a notice that gave
    // way never runs it.
    std::function<void(QMessageBox::StandardButton)> then = {};
    // What `then` acts on where the text does not say it: a notice repeats
    // the last only when this is the same too.
    QString subject = {};
  };
  enum class Look {
    Quiet,  // ShowQuietBox: takes no keystroke from the window in use
    Asked,  // OpenBox: the answer to the member's own press of a button
  };

  // Boxes with `boxParent` as their parent (none: boxes of their own).
  explicit NoticeQueue(QWidget *boxParent = nullptr, Look look = Look::Quiet, QObject *parent = nullptr);
  ~NoticeQueue() override;

  void show(Notice notice);
  // The box on screen, or null.
  QMessageBox *current() const { return m_box; }
  int waiting() const { return static_cast<int>(m_waiting.size()); }

 private:
  void showNext();
  void closed(QMessageBox::StandardButton pressed);

  QPointer<QWidget> m_boxParent;
  Look m_look = Look::Quiet;
  QPointer<QMessageBox> m_box;
  Notice m_shown;  // the notice of m_box
  QQueue<Notice> m_waiting;
};

// A box titled "Success!" with the text, an OK button and no icon, in the
// queue of its kind.
void ShowSuccess(NoticeQueue &successes, const QString &text);
