#pragma once

// Fixtures for showing hostile HTML in the real views: the pages under
// tests/support/hostile, a named pipe that records whether anything opened
// it, and a picture in a colour no view draws by itself.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// A page of tests/support/hostile, "{trap}" replaced by `trap`.
inline QString HostilePage(const QString &name, const QString &trap = {}) {
  QFile file(QStringLiteral(TAVEMO_HOSTILE_DIR "/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).replace(QStringLiteral("{trap}"), trap);
}

// A named pipe that tells whether anything opened it. Every open is seen:
// the kernel notes each one (inotify IN_OPEN) and opened() reads the notes,
// so an open however brief counts. A reader that would wait on the pipe for
// ever is let go by a writer that opens it whenever a reader holds it.
class FifoTrap {
 public:
  FifoTrap() : m_path(m_dir.filePath(QStringLiteral("trap"))) {
    const QByteArray path = QFile::encodeName(m_path);
    ::mkfifo(path.constData(), 0600);
    m_notes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notes < 0 || ::inotify_add_watch(m_notes, path.constData(), IN_OPEN) < 0)
      ADD_FAILURE() << "the trap cannot watch its pipe";
    m_releaser = std::thread([this, path] {
      while (!m_stop) {
        // Opens only while a reader holds the pipe, which it then lets go.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~FifoTrap() {
    m_stop = true;
    m_releaser.join();
    if (m_notes >= 0) ::close(m_notes);
  }
  FifoTrap(const FifoTrap &) = delete;
  FifoTrap &operator=(const FifoTrap &) = delete;

  QString path() const { return m_path; }
  // Whether anything opened the pipe since the trap was made. The releaser's
  // own opens succeed only while a reader has it open, so any note tells of
  // a reader.
  bool opened() const {
    alignas(struct inotify_event) char notes[4096];
    while (m_notes >= 0 && ::read(m_notes, notes, sizeof notes) > 0) m_opened = true;
    return m_opened;
  }

 private:
  QTemporaryDir m_dir;
  QString m_path;
  int m_notes = -1;
  mutable bool m_opened = false;
  std::atomic<bool> m_stop{false};
  std::thread m_releaser;
};

// The colour of the marker pictures: nothing else on screen is pure magenta.
inline QRgb MarkerColour() {
  return qRgb(255, 0, 255);
}

inline bool WriteMarkerPicture(const QString &path, QSize size = QSize(120, 90)) {
  QDir().mkpath(QFileInfo(path).path());
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(MarkerColour());
  return picture.save(path, "PNG");
}

// Whether the widget, as drawn, shows any of a marker picture.
inline bool ShowsMarker(QWidget *widget) {
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) == MarkerColour()) return true;
  return false;
}

// How many tables deep the document's deepest table stands.
inline int TableNesting(const QTextFrame *frame) {
  int deepest = 0;
  for (const QTextFrame *child : frame->childFrames())
    deepest = qMax(deepest, TableNesting(child) + (qobject_cast<const QTextTable *>(child) ? 1 : 0));
  return deepest;
}
inline int TableNesting(const QTextDocument *document) {
  return TableNesting(document->rootFrame());
}
