#include "privatemessages/windows/conversationview.h"

#include "directconnect/imageprobe.h"
#include "foundation/keptfile.h"
#include "foundation/onethread.h"
#include "foundation/utilities.h"
#include "foundation/windows/safebrowser.h"
#include "privatemessages/writtenfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>
#include <cmath>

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
    // Small until the picture is ready, whatever size its line gives it,
    // and a refusal's mark and word at their own size.
    if (picture.cacheKey() == ConversationView::pendingImage().cacheKey() ||
        picture.cacheKey() ==
            ConversationView::refusedImage(ConversationView::Refusal::TooLarge).cacheKey() ||
        picture.cacheKey() == ConversationView::refusedImage(ConversationView::Refusal::NoPicture).cacheKey())
      return picture.size();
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
  for (const Picture &p : std::as_const(m_pictures))
    if (p.wanted) *p.wanted = false;
}

QVariant ConversationView::loadResource(int type, const QUrl &name) {
  if (type == QTextDocument::ImageResource && m_files && name.isLocalFile() && name.host().isEmpty()) {
    // The document forgets what it was given when it is built anew.
    if (const auto it = m_pictures.constFind(name); it != m_pictures.cend() && !it->decoded.isNull())
      return it->decoded;
    const QString path = name.toLocalFile();
    if (m_files->contains(path)) {
      decodeLater(name, path);
      return pendingImage();
    }
  }
  return ChatView::loadResource(type, name);
}

void ConversationView::expectPicture(const QUrl &name, std::shared_ptr<const KeptFile> bytes) {
  Picture &p = m_pictures[name];
  p.line = page().appendedCount();
  p.bytes = std::move(bytes);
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

QImage ConversationView::refusedImage(Refusal why) {
  const auto draw = [](const QString &word) {
    const QImage mark = SafeBrowser::placeholderImage();
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const int gap = 4;
    QImage image(mark.width() + gap + metrics.horizontalAdvance(word),
                 std::max(mark.height(), metrics.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(0, (image.height() - mark.height()) / 2, mark);
    painter.setFont(font);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawText(QRect(mark.width() + gap, 0, image.width() - mark.width() - gap, image.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, word);
    return image;
  };
  static const QImage tooLarge = draw(QStringLiteral("too large"));
  static const QImage noPicture = draw(QStringLiteral("not a picture"));
  return why == Refusal::TooLarge ? tooLarge : noPicture;
}

void ConversationView::decodeLater(const QUrl &name, const QString &path) {
  Picture &p = m_pictures[name];
  if (p.wanted) return;
  p.wanted = std::make_shared<std::atomic<bool>>(true);
  auto promise = std::make_shared<QPromise<Decoded>>();
  promise->start();
  auto *watcher = new QFutureWatcher<Decoded>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name, wanted = p.wanted] {
    watcher->deleteLater();
    const auto it = m_pictures.find(name);
    // A line that went, or came again meanwhile, takes nothing of it.
    if (it == m_pictures.end() || it->wanted != wanted || !*wanted) return;
    it->wanted.reset();
    it->bytes.reset();
    const Decoded decoded = watcher->future().resultCount() > 0 ? watcher->result() : Decoded{};
    const QImage picture =
        decoded.refusal == Refusal::None && !decoded.picture.isNull()
            ? decoded.picture
            : refusedImage(decoded.refusal == Refusal::TooLarge ? Refusal::TooLarge : Refusal::NoPicture);
    it->decoded = picture;
    showDecoded(name, picture);
  });
  watcher->setFuture(promise->future());
  // The bytes the line came with, where they were kept.
  decoder().start([promise, path, bytes = p.bytes, wanted = p.wanted, alive = m_alive] {
    if (*alive && *wanted) promise->addResult(LoadWrittenPicture(bytes ? bytes->path() : path));
    promise->finish();
  });
}

void ConversationView::showDecoded(const QUrl &name, const QImage &picture) {
  document()->addResource(QTextDocument::ImageResource, name, picture);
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

void ConversationView::linesRemoved() {
  const qint64 dropped = page().droppedCount();
  for (auto it = m_pictures.begin(); it != m_pictures.end();) {
    // A picture of no known line goes only with every line.
    if (it->line >= dropped || (it->line < 0 && !page().lines().empty())) {
      ++it;
      continue;
    }
    // Its queued decode is skipped, its kept bytes go with the last holder,
    // and the document is given nothing in place of its picture.
    if (it->wanted) *it->wanted = false;
    if (!it->decoded.isNull()) document()->addResource(QTextDocument::ImageResource, it.key(), QVariant());
    it = m_pictures.erase(it);
  }
}

ConversationView::Decoded ConversationView::LoadWrittenPicture(const QString &path) {
  const Decoded tooLarge{{}, Refusal::TooLarge};
  const Decoded noPicture{{}, Refusal::NoPicture};
  // Never waits on the path: a pipe or a device in its place gives nothing.
  const QFileInfo info(path);
  if (info.isFile() && info.size() > kMaxPictureBytes) return tooLarge;
  const int fd = OpenRegularFile(path, kMaxPictureBytes);
  if (fd < 0) return noPicture;
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return noPicture;
  }
  const QByteArray head = file.read(kProbeLimit);
  if (!file.seek(0)) return noPicture;
  QImageReader reader(&file);
  // What the header does not tell: a picture decoded to more than four bytes a pixel.
  reader.setAllocationLimit(int(kMaxWholeDecodeBytes / (1024 * 1024)));
  const QSize size = reader.size();
  const qint64 pixels = qint64(size.width()) * size.height();
  if (!size.isValid()) return noPicture;
  if (pixels > kMaxPicturePixels) return tooLarge;
  QSize shown = size;
  if (size.width() > kInlineEdge)
    shown = QSize(kInlineEdge, std::max(1, int(qint64(size.height()) * kInlineEdge / size.width())));
  else if (size.height() > kInlineEdge)
    shown = QSize(std::max(1, int(qint64(size.width()) * kInlineEdge / size.height())), kInlineEdge);
  if (decodeBytes(reader.format(), head, size, shown) > kMaxWholeDecodeBytes) return tooLarge;
  if (shown != size) reader.setScaledSize(shown);
  QImage picture = reader.read();
  if (picture.isNull()) return noPicture;
  return {std::move(picture), Refusal::None};
}

qint64 ConversationView::decodeBytes(const QByteArray &format, QByteArrayView head, const QSize &size,
                                     const QSize &shown) {
  const qint64 pixels = qint64(size.width()) * size.height();
  const qint64 scaled = shown == size ? 0 : qint64(shown.width()) * shown.height() * 4;
  if (format != "jpeg") return pixels * 4 + scaled;
  // A JPEG decodes straight to eighths of its size, the fewest that are
  // not smaller than it is shown (as Qt asks libjpeg), but may hold all of
  // its coefficients meanwhile: as much as four full components take when
  // its headers cannot be read.
  qint64 eighths = 8;
  if (shown != size && !shown.isEmpty()) {
    const double f = std::min(double(size.width()) / shown.width(), double(size.height()) / shown.height());
    eighths = std::clamp<qint64>(qint64(std::ceil(8 / f)), 1, 8);
  }
  const qint64 decoded = ((size.width() * eighths + 7) / 8) * ((size.height() * eighths + 7) / 8) * 4;
  return jpegWholeBufferBytes(readJpegLayout(head)).value_or(pixels * 2 * 4) + decoded + scaled;
}

#include "conversationview.moc"
