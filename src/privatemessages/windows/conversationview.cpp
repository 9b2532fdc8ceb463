#include "privatemessages/windows/conversationview.h"

#include "foundation/utilities.h"
#include "privatemessages/writtenfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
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

}  // namespace

ConversationView::ConversationView(const WrittenFiles *files, QWidget *parent)
    : ChatView(parent), m_files(files) {
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new FittedPictures(this));
}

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
  const int fd = OpenRegularFile(path, kMaxPictureBytes);
  if (fd < 0) return {};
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

#include "conversationview.moc"
