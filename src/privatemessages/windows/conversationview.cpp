#include "privatemessages/windows/conversationview.h"

#include "foundation/keptfile.h"
#include "foundation/windows/safebrowser.h"
#include "privatemessages/writtenfiles.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTimer>

#include <algorithm>
#include <cmath>


namespace {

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
    if (ConversationView::isMark(picture)) return picture.size();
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

ConversationView::~ConversationView() {
  for (const Picture &p : std::as_const(m_pictures))
    if (p.job) PictureDecoder::shared().cancel(p.job);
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
  m_pictures[name].line = page().appendedCount();
  // Decoded at once, so that the bytes it came with are kept only while
  // its decode waits or runs, whether or not its line is laid out yet.
  const QString path = name.toLocalFile();
  if (m_files && name.isLocalFile() && name.host().isEmpty() && m_files->contains(path))
    decodeLater(name, path, std::move(bytes));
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
  static const QImage tooSlow = draw(QStringLiteral("too slow"));
  static const QImage unreadable = draw(QStringLiteral("unreadable"));
  switch (why) {
    case Refusal::TooLarge: return tooLarge;
    case Refusal::TooSlow: return tooSlow;
    case Refusal::Unreadable: return unreadable;
    default: return noPicture;
  }
}

bool ConversationView::isMark(const QImage &image) {
  const qint64 key = image.cacheKey();
  if (key == pendingImage().cacheKey()) return true;
  for (const Refusal why : {Refusal::TooLarge, Refusal::NoPicture, Refusal::TooSlow, Refusal::Unreadable})
    if (key == refusedImage(why).cacheKey()) return true;
  return false;
}

void ConversationView::decodeLater(const QUrl &name, const QString &path, std::shared_ptr<const KeptFile> bytes) {
  Picture &p = m_pictures[name];
  if (p.job || !p.decoded.isNull()) return;
  const std::optional<picturewire::Format> format = picturewire::formatOfName(path);
  if (!format) {
    p.decoded = refusedImage(Refusal::NoPicture);
    QTimer::singleShot(0, this, [this, name] {
      if (const auto it = m_pictures.constFind(name); it != m_pictures.cend()) showDecoded(name, it->decoded);
    });
    return;
  }
  p.job = PictureDecoder::shared().decode(path, *format, std::move(bytes),
                                          [this, name](const PictureDecoder::Decoded &decoded) {
                                            const auto it = m_pictures.find(name);
                                            if (it == m_pictures.end()) return;
                                            it->job = 0;
                                            it->decoded = decoded.refusal == Refusal::None &&
                                                                  !decoded.picture.isNull()
                                                              ? decoded.picture
                                                              : refusedImage(decoded.refusal == Refusal::None
                                                                                 ? Refusal::NoPicture
                                                                                 : decoded.refusal);
                                            const qint64 line = it->line;
                                            const qsizetype bytes =
                                                isMark(it->decoded) ? 0 : it->decoded.sizeInBytes();
                                            showDecoded(name, it->decoded);
                                            // Last: the budget may cut older lines for it.
                                            if (line >= 0) weighPicture(line, bytes);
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
    // Its decode is dropped or stopped, its kept bytes go with it, and the
    // document is given nothing in place of its picture.
    if (it->job) PictureDecoder::shared().cancel(it->job);
    if (!it->decoded.isNull()) document()->addResource(QTextDocument::ImageResource, it.key(), QVariant());
    it = m_pictures.erase(it);
  }
}

#include "conversationview.moc"
