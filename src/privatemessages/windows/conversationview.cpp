#include "privatemessages/windows/conversationview.h"

#include "directconnect/imageprobe.h"
#include "foundation/onethread.h"
#include "foundation/utilities.h"
#include "privatemessages/writtenfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <unistd.h>

namespace {

constexpr int kInlineEdge = 400;
// The share of a line's room a picture keeps beside the text before it.
constexpr qreal kLeastBesideText = 1.0 / 3;

// How wide the text before `position` is on its line: from the start of its
// paragraph or its last line break.
qreal widthBefore(QTextDocument *doc, int position) {
  const QTextBlock block = doc->findBlock(position);
  qreal width = 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid() || fragment.position() >= position) break;
    const QTextCharFormat format = fragment.charFormat();
    QString text = fragment.text().left(position - fragment.position());
    if (const qsizetype lineBreak = text.lastIndexOf(QChar::LineSeparator); lineBreak >= 0) {
      width = 0;
      text = text.mid(lineBreak + 1);
    }
    // A picture before it counts by the width its tag gives.
    const qsizetype pictures = text.count(QChar::ObjectReplacementCharacter);
    text.remove(QChar::ObjectReplacementCharacter);
    width += pictures * std::max<qreal>(0, format.toImageFormat().width());
    // The document's own formats: its font and size steps are in them.
    width += QFontMetricsF(format.font()).horizontalAdvance(text);
  }
  return width;
}

// Draws the view's pictures as Qt would, but never wider than the room their
// line leaves in the view beside the text before them (a nick): a picture
// shown 400 wide would otherwise need scrolling sideways in a narrower
// window, and one that wraps under its nick makes Qt leave a band as high as
// the picture empty around the nick. Only where the text before it leaves
// too little room does the picture take a line of its own. The layout asks
// again at every width change, so a picture grows back as the window widens.
class FittedPictures : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  using QObject::QObject;

  QSizeF intrinsicSize(QTextDocument *doc, int position, const QTextFormat &format) override {
    const QTextImageFormat image = format.toImageFormat();
    const QImage picture = pictureOf(doc, image);
    // Small until the picture is ready, whatever size its line gives it.
    if (picture.cacheKey() == ConversationView::pendingImage().cacheKey()) return picture.size();
    QSizeF size(image.width(), image.height());
    const QSizeF own = picture.isNull() ? QSizeF(16, 16) : QSizeF(picture.size());
    if (size.width() <= 0 && size.height() <= 0)
      size = own;
    else if (size.width() <= 0)
      size.setWidth(own.height() > 0 ? size.height() * own.width() / own.height() : own.width());
    else if (size.height() <= 0)
      size.setHeight(own.width() > 0 ? size.width() * own.height() / own.width() : own.height());
    const QTextBlockFormat block = doc->findBlock(position).blockFormat();
    const qreal room = doc->textWidth() - 2 * doc->documentMargin() - block.leftMargin() -
                       block.rightMargin() - std::max<qreal>(0, block.textIndent());
    // A pixel to spare, so rounding never pushes the picture off the line.
    const qreal besideText = room - widthBefore(doc, position) - 1;
    const qreal fit = besideText >= room * kLeastBesideText ? besideText : room;
    if (fit >= 1 && size.width() > fit)
      size = QSizeF(fit, std::max<qreal>(1, size.height() * fit / size.width()));
    return size;
  }

  void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                  const QTextFormat &format) override {
    const QImage picture = pictureOf(doc, format.toImageFormat());
    if (picture.isNull()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, picture);
    painter->restore();
  }

 private:
  static QImage pictureOf(QTextDocument *doc, const QTextImageFormat &image) {
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(image.name()));
    if (resource.canConvert<QImage>()) return resource.value<QImage>();
    return {};
  }
};

// Decodes pictures one at a time, in the order they were asked for: a burst
// never holds more than one decode's memory, nor more than one processor.
OneThread &decoder() {
  // Waits at exit for a decode still going; those queued for a closed view
  // do nothing.
  static OneThread thread;
  return thread;
}

}  // namespace

ConversationView::ConversationView(const WrittenFiles *files, QWidget *parent)
    : ChatView(parent), m_files(files) {
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new FittedPictures(this));
}

ConversationView::~ConversationView() {
  *m_alive = false;
}

QVariant ConversationView::loadResource(int type, const QUrl &name) {
  if (type == QTextDocument::ImageResource && m_files && name.isLocalFile() && name.host().isEmpty()) {
    const QString path = name.toLocalFile();
    if (m_files->contains(path)) {
      decodeLater(name, path);
      return pendingImage();
    }
  }
  return ChatView::loadResource(type, name);
}

QImage ConversationView::pendingImage() {
  // A plain light square, unlike the crossed one of a picture not shown.
  static const QImage image = [] {
    QImage box(16, 16, QImage::Format_RGB32);
    box.fill(QColor(0xE8, 0xE8, 0xE8));
    return box;
  }();
  return image;
}

void ConversationView::decodeLater(const QUrl &name, const QString &path) {
  if (m_decoding.contains(name)) return;
  m_decoding.insert(name);
  auto promise = std::make_shared<QPromise<QImage>>();
  promise->start();
  auto *watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name] {
    watcher->deleteLater();
    m_decoding.remove(name);
    const QImage picture = watcher->future().resultCount() > 0 ? watcher->result() : QImage();
    showDecoded(name, picture.isNull() ? placeholderImage() : picture);
  });
  watcher->setFuture(promise->future());
  decoder().start([promise, path, alive = m_alive] {
    if (*alive) promise->addResult(LoadWrittenPicture(path));
    promise->finish();
  });
}

void ConversationView::showDecoded(const QUrl &name, const QImage &picture) {
  document()->addResource(QTextDocument::ImageResource, name, picture);
  m_decoded.append(name);
  if (m_decoded.size() >= m_sweepAt) dropGonePictures();
  // The line that shows it, looked for from the end where new lines are.
  for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat() || QUrl(format.toImageFormat().name()) != name) continue;
      QScrollBar *bar = verticalScrollBar();
      const bool atEnd = bar->value() >= bar->maximum();
      document()->markContentsDirty(block.position(), block.length());
      if (atEnd) scrollToEnd();
      return;
    }
  }
}

void ConversationView::dropGonePictures() {
  QSet<QUrl> shown;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
        shown.insert(QUrl(format.toImageFormat().name()));
  // The document keeps what it was given until it goes: a picture whose line
  // went is given nothing in its place.
  const auto gone = std::remove_if(m_decoded.begin(), m_decoded.end(), [&](const QUrl &url) {
    if (shown.contains(url)) return false;
    document()->addResource(QTextDocument::ImageResource, url, QVariant());
    return true;
  });
  m_decoded.erase(gone, m_decoded.end());
  m_sweepAt = std::max<qsizetype>(kFirstSweep, 2 * m_decoded.size());
}

QImage ConversationView::LoadWrittenPicture(const QString &path) {
  // Never waits on the path: a pipe or a device in its place gives nothing.
  const int fd = OpenRegularFile(path, kMaxPictureBytes);
  if (fd < 0) return {};
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  // A sequential JPEG decodes straight to an eighth of its size, while any
  // other picture needs memory for the whole of it.
  const bool sequentialJpeg = isSequentialJpeg(file.read(kProbeLimit));
  if (!file.seek(0)) return {};
  QImageReader reader(&file);
  const QSize size = reader.size();
  const qint64 pixels = qint64(size.width()) * size.height();
  if (!size.isValid() || pixels > kMaxPicturePixels) return {};
  // Only a sequential JPEG decodes straight to the shown size; anything
  // else is decoded whole first, and must fit the memory a decode may take.
  if (!(sequentialJpeg && reader.format() == "jpeg") && pixels * 4 > kMaxWholeDecodeBytes) return {};
  QSize shown = size;
  if (size.width() > kInlineEdge)
    shown = QSize(kInlineEdge, std::max(1, int(qint64(size.height()) * kInlineEdge / size.width())));
  else if (size.height() > kInlineEdge)
    shown = QSize(std::max(1, int(qint64(size.width()) * kInlineEdge / size.height())), kInlineEdge);
  if (shown != size) reader.setScaledSize(shown);
  return reader.read();
}

#include "conversationview.moc"
