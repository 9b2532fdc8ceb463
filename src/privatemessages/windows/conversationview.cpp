#include "privatemessages/windows/conversationview.h"

#include "privatemessages/writtenfiles.h"

#include <QFile>
#include <QImageReader>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kInlineEdge = 400;

}  // namespace

ConversationView::ConversationView(const WrittenFiles *files, QWidget *parent)
    : ChatView(parent), m_files(files) {}

QVariant ConversationView::loadResource(int type, const QUrl &name) {
  if (type == QTextDocument::ImageResource && m_files && name.isLocalFile() && name.host().isEmpty()) {
    const QString path = name.toLocalFile();
    if (m_files->contains(path)) {
      const QImage picture = LoadWrittenPicture(path);
      return picture.isNull() ? placeholderImage() : picture;
    }
  }
  return ChatView::loadResource(type, name);
}

QImage ConversationView::LoadWrittenPicture(const QString &path) {
  // Never waits on the path: a pipe or a device in its place gives nothing.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxPictureBytes) {
    ::close(fd);
    return {};
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  QImageReader reader(&file);
  const QSize size = reader.size();
  if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) return {};
  QSize shown = size;
  if (size.width() > kInlineEdge)
    shown = QSize(kInlineEdge, std::max(1, int(qint64(size.height()) * kInlineEdge / size.width())));
  else if (size.height() > kInlineEdge)
    shown = QSize(std::max(1, int(qint64(size.width()) * kInlineEdge / size.height())), kInlineEdge);
  if (shown != size) reader.setScaledSize(shown);
  return reader.read();
}
