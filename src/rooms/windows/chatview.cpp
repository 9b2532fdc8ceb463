#include "rooms/windows/chatview.h"

#include "foundation/clock.h"
#include "rooms/chatbudget.h"
#include "rooms/chatline.h"
#include "rooms/chatlineruns.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtMath>

#include <utility>

namespace {

constexpr double kTwipsPerPixel = 15;
constexpr int kDefaultScrollThreshold = 13;
constexpr int kParagraphCacheSize = 32;
constexpr qreal kFallbackRefreshRate = 60;
// Styles a document may hold past twice those of its lines before it is
// built anew.
constexpr qsizetype kSpareStyles = 64;
// A showing, its edit and the paints after it, is followed by at least four
// times its time without one, up to three frames: in a flood the view lays
// lines out and paints them a fifth of the time or so, and a member never
// waits more than three frames and one showing for the next paint.
constexpr qint64 kShowingWaits = 4;
constexpr qint64 kLongestWaitFrames = 3;

// One display frame, in the clock's scale.
qint64 frameMs(const QWidget *view) {
  const QScreen *screen = view->screen();
  const qreal rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : kFallbackRefreshRate;
  return Clock::interval(qCeil(1000 / rate));
}

// The time the views' showings took in this turn of the event loop: timers
// of many views end in one turn, and the window paints only after it.
class TurnShare {
 public:
  bool spent(qint64 budgetMs) {
    follow();
    return m_spentTurn == m_turns && m_spentNs >= budgetMs * 1000000;
  }
  void add(qint64 ns) {
    follow();
    if (m_spentTurn != m_turns) {
      m_spentTurn = m_turns;
      m_spentNs = 0;
    }
    m_spentNs += ns;
  }

 private:
  // Counts the turns of the UI thread's event loop (its dispatcher may be
  // made anew, as in tests).
  void follow() {
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || dispatcher == m_dispatcher) return;
    m_dispatcher = dispatcher;
    ++m_turns;
    // A turn begins with one of these, the loop's own or a processEvents.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] { ++m_turns; });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [this] { ++m_turns; });
  }

  QPointer<QAbstractEventDispatcher> m_dispatcher;
  quint64 m_turns = 0;
  quint64 m_spentTurn = ~quint64(0);
  qint64 m_spentNs = 0;
};

TurnShare &turnShare() {
  static TurnShare share;
  return share;
}

// A page given as "about:" and its HTML.
QString pageHtml(const QString &page) {
  return page.startsWith(QLatin1String("about:"), Qt::CaseInsensitive) ? page.mid(6) : page;
}

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

}  // namespace

QString WithHashedColours(const QString &line) {
  static const QString kAttribute = QStringLiteral("color='");
  QString out = line;
  qsizetype at = 0;
  while ((at = out.indexOf(kAttribute, at)) >= 0) {
    at += kAttribute.size();
    if (at + 7 > out.size() || out[at + 6] != u'\'') continue;
    bool hex = true;
    for (int k = 0; k < 6; ++k) hex = hex && isHex(out[at + k]);
    if (hex) out.insert(at, u'#');
  }
  return out;
}

ChatView::ChatView(QWidget *parent)
    : SafeBrowser(parent), m_threshold([] { return kDefaultScrollThreshold; }) {
  document()->setUndoRedoEnabled(false);
  document()->setDocumentMargin(0);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  m_flushTimer.setSingleShot(true);
  m_flushTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_flushTimer, &QTimer::timeout, this, &ChatView::showingDue);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
    // A click, or Enter on the link the keyboard reached.
    for (const QString &href : {m_pressedHref, textCursor().charFormat().anchorHref()}) {
      if (!href.isEmpty() && QUrl(href) == url) {
        Q_EMIT linkClicked(ViewLink::fromHref(href));
        return;
      }
    }
    Q_EMIT linkClicked(ViewLink::fromUrl(url));
  });
}

void ChatView::setTrimRule(ChatPage::TrimRule rule) {
  m_page.setTrimRule(rule);
  if (m_page.hasUpdate()) showingDue();
}

void ChatView::setBudget(ChatBudget *budget) {
  m_page.setBudget(budget, [this] {
    if (!m_flushTimer.isActive()) m_flushTimer.start(0);
  });
}

void ChatView::weighPicture(qint64 line, qsizetype bytes) {
  m_page.setPictureWeight(line, bytes / ChatBudget::kPictureBytes);
}

void ChatView::setScrollThreshold(std::function<int()> threshold) {
  m_threshold = std::move(threshold);
}

void ChatView::showPage(const QString &page) {
  m_page.clear();
  m_blocks.clear();
  m_readingAt = -1;
  m_blank = pageHtml(page);
  setHtml(m_blank);
  noteBuilt();
  noteDropped();
}

void ChatView::appendLine(const QString &html) {
  m_page.append(html);
  if (!isVisible()) {
    // The document gives up at once what the page cut, so that it never
    // holds more than the budget counts; new lines wait for the view to show.
    if (m_page.dropShown() > 0 && !m_flushTimer.isActive()) m_flushTimer.start(0);
    return;
  }
  if (m_flushTimer.isActive()) {
    // A long read can hold the event loop past the time of the showing: the
    // lines are shown then, and painted as soon as the read gives way.
    if (m_showingDue.hasExpired()) flush();
    return;
  }
  // Each showing repaints the view, so a burst spread over many turns is
  // shown once per frame, never later than the frame after the last showing;
  // in a flood, lines the page cuts meanwhile are never laid out.
  const qint64 frame = frameMs(this);
  const qint64 gap = qBound(frame, (1 + kShowingWaits) * m_lastShowingMs, kLongestWaitFrames * frame);
  const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : gap;
  const qint64 wait = qMax<qint64>(0, gap - since);
  m_flushTimer.start(static_cast<int>(wait));
  // Lines of the same turn go in with this one, at the end of the turn,
  // unless the turn goes on past a frame.
  m_showingDue = QDeadlineTimer(qMax(wait, frame));
}

void ChatView::showingDue() {
  if (!isVisible()) {
    dropCutLines();
    return;
  }
  // Another view's showing took this turn's time: the window paints first.
  if (turnShare().spent(frameMs(this))) {
    m_flushTimer.start(0);
    return;
  }
  flush();
}

void ChatView::dropCutLines() {
  m_flushTimer.stop();
  if (m_page.dropShown() > 0 && wornOut()) {
    // Qt keeps the room of removed text: a document cut to well below what
    // it held goes back to the blank page, its lines laid out again once the
    // view shows, where the member was reading.
    const bool follow = scrollMeasure() >= m_threshold();
    const qreal removed = heightOfFrontLines(m_page.takeDropShown());
    m_readingAt = follow ? -1 : qMax(0, verticalScrollBar()->value() - qRound(removed));
    m_blocks.clear();
    setHtml(m_blank);
    m_page.showAllAgain();
    noteBuilt();
    m_builtAnew = true;
    noteDropped();
    return;
  }
  QTextCursor cursor(document());
  removeFrontLines(cursor, m_page.takeDropShown());
  noteDropped();
}

void ChatView::noteDropped() {
  if (m_page.droppedCount() == m_droppedSeen) return;
  m_droppedSeen = m_page.droppedCount();
  linesRemoved();
}

void ChatView::flush() {
  m_flushTimer.stop();
  if (!m_page.hasUpdate()) return;
  m_lastShown.start();
  const auto took = qScopeGuard([this] {
    m_lastShowingMs = m_lastShown.elapsed();
    turnShare().add(m_lastShown.nsecsElapsed());
  });
  const int readingAt = std::exchange(m_readingAt, -1);
  const bool follow = readingAt < 0 && scrollMeasure() >= m_threshold();
  const int before = verticalScrollBar()->value();
  ChatPage::Update update = m_page.takeUpdate();
  qreal removed = 0;
  bool rebuilt = false;
  if (update.dropShown > 0 && wornOut()) {
    // Built anew, the document holds only what its lines need.
    removed = heightOfFrontLines(update.dropShown);
    m_blocks.clear();
    setHtml(m_blank);
    m_page.showAllAgain();
    update = m_page.takeUpdate();
    rebuilt = true;
  }
  QTextCursor cursor(document());
  // The cut is an edit of its own: in one edit with the new lines at the
  // end, Qt would lay out every line between them again.
  if (!rebuilt) removed = removeFrontLines(cursor, update.dropShown);
  cursor.beginEditBlock();
  insertLines(cursor, update.add);
  cursor.endEditBlock();
  if (rebuilt || std::exchange(m_builtAnew, false))
    noteBuilt();
  else
    m_peakLength = qMax(m_peakLength, m_page.length());
  m_page.settleBudget();
  noteDropped();
  if (follow)
    scrollToEnd();
  else if (readingAt >= 0)
    verticalScrollBar()->setValue(readingAt);
  else if (removed > 0)
    // The member keeps reading where he was, though lines above went.
    verticalScrollBar()->setValue(qMax(0, before - qRound(removed)));
}

void ChatView::rerender(const QString &page) {
  m_blocks.clear();
  m_readingAt = -1;
  m_page.showAllAgain();
  m_blank = pageHtml(page);
  setHtml(m_blank);
  if (!isVisible()) {
    // Out of sight, the lines go on when the view shows, at its end.
    noteBuilt();
    m_builtAnew = true;
    return;
  }
  flush();
  noteBuilt();
  scrollToEnd();
}

void ChatView::scrollToEnd() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatView::copySelection() {
  copy();
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  setTextCursor(cursor);
}

ViewLink ChatView::linkAt(const QPoint &viewportPos) const {
  const QString href = anchorAt(viewportPos);
  return href.isEmpty() ? ViewLink() : ViewLink::fromHref(href);
}

int ChatView::scrollMeasure() const {
  const QScrollBar *bar = verticalScrollBar();
  const double distance = bar->maximum() + bar->pageStep() - bar->value();
  return ScrollMeasure(height() * kTwipsPerPixel, distance);
}

void ChatView::contextMenuEvent(QContextMenuEvent *event) {
  Q_EMIT contextMenuRequested(linkAt(event->pos()), event->globalPos());
  event->accept();
}

void ChatView::mousePressEvent(QMouseEvent *event) {
  m_pressedHref = anchorAt(event->position().toPoint());
  SafeBrowser::mousePressEvent(event);
}

void ChatView::mouseMoveEvent(QMouseEvent *event) {
  SafeBrowser::mouseMoveEvent(event);
  hover(anchorAt(event->position().toPoint()));
}

bool ChatView::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::Leave) hover(QString());
  if (event->type() != QEvent::Paint) return SafeBrowser::viewportEvent(event);
  // A paint counts to the time of the showing before it: the lines the
  // showing left to lay out are laid out here.
  QElapsedTimer painting;
  painting.start();
  const bool done = SafeBrowser::viewportEvent(event);
  m_lastShowingMs += painting.elapsed();
  return done;
}

void ChatView::showEvent(QShowEvent *event) {
  SafeBrowser::showEvent(event);
  // The lines that came out of sight, once the view has its place.
  if (m_page.hasUpdate()) m_flushTimer.start(0);
}

void ChatView::hover(const QString &href) {
  if (href == m_hoveredHref) return;
  m_hoveredHref = href;
  Q_EMIT linkHovered(href.isEmpty() ? ViewLink() : ViewLink::fromHref(href));
}

qreal ChatView::heightOfFrontLines(int count) const {
  int blocks = 0;
  for (int i = 0; i < count && i < static_cast<int>(m_blocks.size()); ++i) blocks += m_blocks[i];
  const QTextBlock first = document()->findBlockByNumber(blocks);
  return first.isValid() ? document()->documentLayout()->blockBoundingRect(first).top() : 0;
}

bool ChatView::wornOut() const {
  return m_peakLength > 2 * m_page.length() || styleCount() > 2 * m_builtStyles + kSpareStyles;
}

void ChatView::noteBuilt() {
  m_peakLength = m_page.length();
  m_builtStyles = styleCount();
}

qsizetype ChatView::styleCount() const {
  return document()->allFormats().size();
}

qreal ChatView::removeFrontLines(QTextCursor &cursor, int count) {
  if (count <= 0) return 0;
  const qreal removed = heightOfFrontLines(count);
  int blocks = 0;
  for (int i = 0; i < count && !m_blocks.empty(); ++i) {
    blocks += m_blocks.front();
    m_blocks.pop_front();
  }
  const QTextBlock first = document()->findBlockByNumber(blocks);
  if (!first.isValid()) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    return 0;
  }
  const QTextBlockFormat format = first.blockFormat();
  const QTextCharFormat charFormat = first.charFormat();
  cursor.beginEditBlock();
  cursor.setPosition(0);
  cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  // The cut leaves the first block's format on what stays.
  cursor.setBlockFormat(format);
  cursor.setBlockCharFormat(charFormat);
  cursor.endEditBlock();
  return removed;
}

int ChatView::openLine(QTextCursor &cursor, const QTextBlockFormat &format) {
  cursor.movePosition(QTextCursor::End);
  if (m_blocks.empty()) {
    // The blank page's one empty block takes the first line.
    cursor.setBlockFormat(format);
    cursor.setBlockCharFormat(QTextCharFormat());
    return 0;
  }
  const int before = document()->blockCount();
  cursor.insertBlock(format, QTextCharFormat());
  return before;
}

namespace {

// The character format of a run as Qt's HTML reader would make it; nothing
// for a colour Qt would not read.
std::optional<QTextCharFormat> charFormat(const ChatRun &run) {
  QTextCharFormat format;
  if (run.sizeSet) format.setProperty(QTextFormat::FontSizeAdjustment, run.sizeAdjustment);
  if (!run.families.isEmpty()) format.setFontFamilies(run.families);
  if (run.linkColour) {
    format.setForeground(QGuiApplication::palette().link());
  } else if (!run.colour.isEmpty()) {
    const QColor colour = QColor::fromString(run.colour);
    if (!colour.isValid()) return std::nullopt;
    format.setForeground(colour);
  }
  if (run.bold) format.setFontWeight(QFont::Bold);
  if (run.italic) format.setFontItalic(true);
  if (run.underline) format.setFontUnderline(true);
  if (!run.href.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(run.href);
  }
  return format;
}

}  // namespace

bool ChatView::insertRuns(QTextCursor &cursor, const QString &line) {
  const std::optional<QList<ChatRun>> runs = ChatLineRuns(line);
  if (!runs) return false;
  QList<QTextCharFormat> formats;
  for (const ChatRun &run : *runs) {
    const std::optional<QTextCharFormat> format = charFormat(run);
    if (!format) return false;
    formats.append(*format);
  }
  openLine(cursor, paragraphFormat(ChatLineParagraph));
  for (qsizetype i = 0; i < runs->size(); ++i) {
    const ChatRun &run = runs->at(i);
    if (run.image.isEmpty()) {
      cursor.insertText(run.text, formats[i]);
      continue;
    }
    QTextImageFormat image;
    image.merge(formats[i]);
    image.setName(run.image);
    if (run.imageWidth > 0) image.setWidth(run.imageWidth);
    if (run.imageHeight > 0) image.setHeight(run.imageHeight);
    cursor.insertImage(image);
  }
  m_blocks.push_back(1);
  return true;
}

void ChatView::insertLines(QTextCursor &cursor, const QStringList &lines) {
  // The page's newest lines, in order.
  size_t index = m_page.lines().size() - static_cast<size_t>(lines.size());
  for (const QString &line : lines) {
    const qsizetype styles = styleCount();
    // The builders' lines go in as text runs, with no HTML to read.
    if (!insertRuns(cursor, line)) {
      // Anything else as HTML, counting the blocks it takes.
      const QString html = WithHashedColours(line);
      const int before = openLine(cursor, paragraphFormat(html));
      cursor.insertHtml(html);
      m_blocks.push_back(document()->blockCount() - before);
    }
    m_page.setStyleWeight(index++, (styleCount() - styles) * ChatBudget::kStyleWeight);
  }
}

// Qt gives a paragraph inserted into an existing block that block's format;
// the new block gets the line's own paragraph format first.
QTextBlockFormat ChatView::paragraphFormat(const QString &line) {
  if (!line.startsWith(QLatin1String("<p"), Qt::CaseInsensitive)) return {};
  const qsizetype end = line.indexOf(u'>');
  if (end < 0) return {};
  const QString tag = line.left(end + 1);
  const auto found = m_paragraphs.constFind(tag);
  if (found != m_paragraphs.constEnd()) return *found;
  QTextDocument scratch;
  scratch.setHtml(tag + QStringLiteral("x</p>"));
  if (m_paragraphs.size() >= kParagraphCacheSize) m_paragraphs.clear();
  return *m_paragraphs.insert(tag, scratch.begin().blockFormat());
}
