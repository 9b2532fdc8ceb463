#pragma once

#include <QHash>
#include <QString>

// The files this client itself wrote or sent over a direct link, as the
// transfer reported them. A conversation view opens, shows and copies a
// "file" or "image" link only for these: a link in outside text can name
// any path, and that path is never touched.
class WrittenFiles {
 public:
  // How often the path has been recorded, this time included: a file
  // replaced under its name is told apart from the one it replaced.
  int record(const QString &path);
  bool contains(const QString &path) const;
  qsizetype size() const { return m_paths.size(); }

  // The local path a "file"/"image" link names ("file:///" address), or an
  // empty text when it names none.
  static QString localPath(const QString &target);
  // The path of a link when it names a recorded file; empty otherwise.
  QString allowedPath(const QString &target) const;

 private:
  static QString key(const QString &path);
  QHash<QString, int> m_paths;
};
