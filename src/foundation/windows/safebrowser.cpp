#include "foundation/windows/safebrowser.h"

#include "foundation/htmlsanitizer.h"
#include "foundation/utilities.h"
#include "foundation/viewresources.h"

#include <QKeyEvent>
#include <QPainter>

#include <unistd.h>

namespace {

// Reads a smiley file without ever waiting on it: a path that turned into a
// pipe or a device, or a file too big to be a smiley, gives nothing.
QByteArray readSmallFile(const QString &path) {
  qint64 size = 0;
  const int fd = OpenRegularFile(path, kMaxSmileyFileSize, &size);
  if (fd < 0) return {};
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  const ssize_t got = ::read(fd, bytes.data(), static_cast<size_t>(bytes.size()));
  bytes.resize(got < 0 ? 0 : static_cast<qsizetype>(got));
  ::close(fd);
  return bytes;
}

QImage viewImage(const QUrl &name) {
  const ViewResource resource = ViewResource::find(name);
  QImage image;
  if (resource.source == ViewResource::Source::Resource)
    image.load(resource.path);
  else if (resource.source == ViewResource::Source::SmileyFile)
    image.loadFromData(readSmallFile(resource.path));
  return image.isNull() ? SafeBrowser::placeholderImage() : image;
}

}  // namespace

SafeBrowser::SafeBrowser(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // Breaking anywhere costs Qt time that grows with the square of a word's
  // length; the sanitiser gives long words their break opportunities.
  setWordWrapMode(QTextOption::WordWrap);
}

void SafeBrowser::showOutsideHtml(const QString &html) {
  setHtml(html::SanitizeHtml(html, html::Policy::page()));
}

QVariant SafeBrowser::loadResource(int type, const QUrl &name) {
  // Whatever answer comes back empty, Qt tries the name as a file itself:
  // every request gets an answer.
  if (type == QTextDocument::ImageResource) return viewImage(name);
  return QString(QLatin1String(""));
}

QImage SafeBrowser::placeholderImage() {
  static const QImage image = [] {
    QImage box(16, 16, QImage::Format_ARGB32_Premultiplied);
    box.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&box);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 15, 15);
    painter.drawLine(4, 4, 11, 11);
    painter.drawLine(11, 4, 4, 11);
    return box;
  }();
  return image;
}

bool SafeBrowser::event(QEvent *event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->matches(QKeySequence::Copy) && textCursor().hasSelection()) ||
        key->matches(QKeySequence::SelectAll)) {
      event->accept();
      return true;
    }
  }
  return QTextBrowser::event(event);
}
