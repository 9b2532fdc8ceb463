#pragma once

#include "foundation/wholefile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// The copies CopyWholeFileInBackground is making, as the UI thread sees
// them: the program's end waits for them and tells how each ended.
class CopiesInProgress : public QObject {
  Q_OBJECT
 public:
  struct Copy {
    QString source;
    QString target;
    // Its progress and its stop.
    std::shared_ptr<CopyControl> control;
  };

  // The one list of the process, made with the application as its parent.
  static CopiesInProgress *instance();

  QList<Copy> copies() const { return m_copies; }
  bool isEmpty() const { return m_copies.isEmpty(); }
  // Stops every copy under way (CopyControl::stop): none takes its target's
  // name from now on, bar one already doing so, and every temporary file
  // goes. Never waits for the disk.
  void stopAll();
  // Every copy still listed was stopped and has no temporary file left: the
  // process may end without its worker, which the disk may hold.
  bool allStopped() const;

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
