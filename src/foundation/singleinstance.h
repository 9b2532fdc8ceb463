#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running copy per data folder: a lock file in the runtime folder whose
// name is made from the data folder, so copies with different TAVEMO_HOME
// run side by side.
class SingleInstance {
 public:
  static QString lockPath();

  // True when this is the only copy; the lock is then held until destruction.
  bool tryAcquire();
  bool held() const { return m_lock && m_lock->isLocked(); }

 private:
  std::unique_ptr<QLockFile> m_lock;
};
