#pragma once

#include <QString>

// One running copy per data folder: a lock on a file in the runtime folder
// whose name is made from the data folder, so copies with different
// TAVEMO_HOME run side by side. The system drops the lock when the copy
// ends however it ends, so a file left behind never blocks a new start, and
// taking it writes nothing to disk.
class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance &) = delete;
  SingleInstance &operator=(const SingleInstance &) = delete;

  static QString lockPath();

  // True when no other copy holds the lock; it is then held until
  // destruction. A lock file that cannot be opened stops nothing.
  bool tryAcquire();
  bool held() const { return m_held; }

 private:
  int m_fd = -1;
  bool m_held = false;
};
