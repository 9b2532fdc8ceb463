/*
 * Keeps the list of running background copies and signals when one starts or ends. A copy is known
 * by the key started() returns, which ended() must hand back.
 */
#include "foundation/copiesinprogress.h"

#include <QCoreApplication>
#include <QPointer>

CopiesInProgress *CopiesInProgress::instance() {
  // Made again for a later application (tests make one after another).
  static QPointer<CopiesInProgress> list;
  if (!list) list = new CopiesInProgress(QCoreApplication::instance());
  return list;
}

quint64 CopiesInProgress::started(const Copy &copy) {
  m_copies.append(copy);
  // Keys sit at the same index as their copies, so both lists must change together.
  m_keys.append(++m_next);
  Q_EMIT copyStarted(copy);
  return m_next;
}

void CopiesInProgress::ended(quint64 key, const WholeFileResult &result) {
  // An unknown or already ended key is ignored.
  const qsizetype at = m_keys.indexOf(key);
  if (at < 0) return;
  const Copy copy = m_copies.takeAt(at);
  m_keys.removeAt(at);
  Q_EMIT copyEnded(copy, result);
}

void CopiesInProgress::stopAll() {
  for (const Copy &copy : std::as_const(m_copies))
    if (copy.control) copy.control->stop();
}

bool CopiesInProgress::allStopped() const {
  for (const Copy &copy : m_copies)
    if (!copy.control || !copy.control->settled()) return false;
  return true;
}
