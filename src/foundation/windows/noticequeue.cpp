/*
 * Shows notices one box at a time: show() queues them and showNext() opens the oldest once m_box
 * is null. A box's finished signal leads to closed(), which clears m_box, runs the notice's
 * callback and then queues the next showNext().
 */
#include "foundation/windows/noticequeue.h"

#include "foundation/windows/notices.h"

#include <utility>

namespace {

bool sameNotice(const NoticeQueue::Notice &a, const NoticeQueue::Notice &b) {
  return a.title == b.title && a.text == b.text && a.subject == b.subject && a.icon == b.icon &&
         a.buttons == b.buttons;
}

}  // namespace

NoticeQueue::NoticeQueue(QWidget *boxParent, Look look, QObject *parent)
    : QObject(parent), m_boxParent(boxParent), m_look(look) {}

NoticeQueue::~NoticeQueue() {
  delete m_box;
}

void NoticeQueue::show(Notice notice) {
  // The newest notice is the last one waiting, else the one on screen; with neither, nothing
  // counts as a repeat. Only neighbours are compared, so A, B, A keeps all three.
  const Notice *last = m_waiting.isEmpty() ? (m_box ? &m_shown : nullptr) : &m_waiting.last();
  if (last && sameNotice(*last, notice)) return;
  m_waiting.enqueue(std::move(notice));
  while (m_waiting.size() > kMaxWaiting) m_waiting.dequeue();
  if (!m_box) showNext();
}

void NoticeQueue::showNext() {
  if (m_box || m_waiting.isEmpty()) return;
  m_shown = m_waiting.dequeue();
  m_box = m_look == Look::Asked
              ? OpenBox(m_shown.icon, m_shown.title, m_shown.text, m_shown.buttons, m_boxParent)
              : ShowQuietBox(m_shown.icon, m_shown.title, m_shown.text, m_shown.buttons, m_boxParent);
  QMessageBox *box = m_box;
  connect(box, &QMessageBox::finished, this,
          [this, box] { closed(static_cast<QMessageBox::StandardButton>(box->result())); });
}

void NoticeQueue::closed(QMessageBox::StandardButton pressed) {
  // The box deletes itself; the next may open at once.
  m_box = nullptr;
  // Taken out before it runs: the callback may call show(), which finds m_box null and can replace
  // m_shown at once.
  const auto then = std::exchange(m_shown.then, {});
  // The callback may delete this queue.
  const QPointer<NoticeQueue> self(this);
  if (then) then(pressed);
  // The next one from the event loop, once this one has gone.
  if (self) QMetaObject::invokeMethod(this, &NoticeQueue::showNext, Qt::QueuedConnection);
}

void ShowSuccess(NoticeQueue &successes, const QString &text) {
  successes.show({.title = QStringLiteral("Success!"), .text = text});
}
