#pragma once

#include "foundation/wholefile.h"

#include <QList>
#include <QObject>
#include <QString>

// The copies CopyWholeFileInBackground is making, as the UI thread sees
// them: the program's end waits for them and tells how each ended.
class CopiesInProgress : public QObject {
  Q_OBJECT
 public:
  struct Copy {
    QString source;
    QString target;
  };

  // The one list of the process, made with the application as its parent.
  static CopiesInProgress *instance();

  QList<Copy> copies() const { return m_copies; }
  bool isEmpty() const { return m_copies.isEmpty(); }

 Q_SIGNALS:
  void copyStarted(const CopiesInProgress::Copy &copy);
  // A copy has its name or failed; its own `done` has run by then.
  void copyEnded(const CopiesInProgress::Copy &copy, const WholeFileResult &result);

 private:
  friend void CopyWholeFileInBackground(const QString &, const QString &, QObject *,
                                        std::function<void(const WholeFileResult &)>);
  using QObject::QObject;
  // Returns the key of the copy for ended().
  quint64 started(const Copy &copy);
  void ended(quint64 key, const WholeFileResult &result);

  QList<Copy> m_copies;
  QList<quint64> m_keys;
  quint64 m_next = 0;
};
