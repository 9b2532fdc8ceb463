#include "foundation/windows/noticequeue.h"

#include "foundation/windows/notices.h"

NoticeQueue::NoticeQueue(QMessageBox::Icon icon, QString title, QObject *parent)
    : QObject(parent), m_icon(icon), m_title(std::move(title)) {}

NoticeQueue::~NoticeQueue() {
  delete m_box;
}

void NoticeQueue::show(const QString &text) {
  const QString last = m_waiting.isEmpty() ? (m_box ? m_box->text() : QString()) : m_waiting.last();
  if ((m_box || !m_waiting.isEmpty()) && text == last) return;
  m_waiting.enqueue(text);
  while (m_waiting.size() > kMaxWaiting) m_waiting.dequeue();
  if (!m_box) showNext();
}

void NoticeQueue::showNext() {
  if (m_waiting.isEmpty()) return;
  m_box = OpenBox(m_icon, m_title, m_waiting.dequeue());
  // The next one once this one is gone.
  connect(m_box, &QMessageBox::finished, this,
          [this] { QMetaObject::invokeMethod(this, &NoticeQueue::showNext, Qt::QueuedConnection); });
}
