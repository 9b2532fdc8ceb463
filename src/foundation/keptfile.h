#pragma once

#include <QString>

#include <memory>

// The bytes a file holds now, kept under a second name of the program's
// own (see TempFiles) in its folder while a holder needs them. The name is
// a hard link, so nothing is copied: a file written again under the first
// name later is a new file (the program renames every file it writes into
// place), and this one stays as it was. The name goes with the last
// holder; one a crash left is start-up's to remove.
class KeptFile {
 public:
  // Null when the file cannot be linked (a file system without links).
  static std::shared_ptr<const KeptFile> keep(const QString &path);
  ~KeptFile();
  KeptFile(const KeptFile &) = delete;
  KeptFile &operator=(const KeptFile &) = delete;

  QString path() const { return m_path; }

 private:
  explicit KeptFile(const QString &path) : m_path(path) {}
  QString m_path;
};
