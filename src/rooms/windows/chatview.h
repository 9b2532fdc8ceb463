#pragma once

#include "foundation/windows/safebrowser.h"
#include "rooms/chatpage.h"
#include "rooms/viewlink.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QTextBlockFormat>
#include <QTimer>

#include <deque>
#include <functional>

class ChatBudget;
class QTextCursor;

// The view of a room, a conversation or a table's chat: a page of our own
// (a blank page in the chat colour) with chat lines appended at its end. It
// never follows a link: clicks, right clicks and hovers report the link's
// id and address. Lines are shown at most once per display frame, and
// after a long showing only once four times its time has passed (at most
// three frames, though a long read holds the event loop): those that
// arrive meanwhile, over one event-loop turn or many, go in together, each
// as its own paragraph, in one edit; the page keeps the lines' source, so
// trimming and re-rendering never read Qt's HTML back. A view out of sight
// (a tab not selected) keeps its new lines on its page, counted and cut by
// the budget, and lays them out once it shows; the showings of all views in
// one turn of the event loop share one frame's time.
class ChatView : public SafeBrowser {
  Q_OBJECT
 public:
  explicit ChatView(QWidget *parent = nullptr);

  void setTrimRule(ChatPage::TrimRule rule);
  // Keeps the lines within `budget` too, with every other view that shares
  // it: a cut it makes here is shown at the next turn of the event loop.
  void setBudget(ChatBudget *budget);
  // Where the scroll threshold is read at each append (the setting can
  // change at any time); 13 until set.
  void setScrollThreshold(std::function<int()> threshold);

  // Shows a page of our own ("about:" and its HTML) and forgets every line.
  void showPage(const QString &page);
  // Appends one line at the end, shown at the end of the turn, or when the
  // view showed lines less than a frame ago, once that frame is over. New
  // lines move the view when it stood near its end before they came (the
  // scroll measure against the threshold).
  void appendLine(const QString &html);
  // Shows the lines appended so far now, in sight or not.
  void flush();
  // Shows `page` again with the kept lines on it (a theme change), at its end.
  void rerender(const QString &page);

  void scrollToEnd();
  // Copies the selection, then unmarks it.
  void copySelection();

  const ChatPage &page() const { return m_page; }
  ViewLink linkAt(const QPoint &viewportPos) const;
  // The measure of how near its end the view stands now.
  int scrollMeasure() const;

 Q_SIGNALS:
  void linkClicked(const ViewLink &link);
  // A right click, on a link or not (then the link is null).
  void contextMenuRequested(const ViewLink &link, const QPoint &globalPos);
  // The mouse went onto a link, or off one (a null link).
  void linkHovered(const ViewLink &link);

 protected:
  // The picture of the line appended as number `line` holds `bytes`: the
  // budget counts it, and cuts older lines where it must.
  void weighPicture(qint64 line, qsizetype bytes);
  void contextMenuEvent(QContextMenuEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  // Lines left the page (a clear, a cut): see ChatPage::droppedCount.
  // Told once the view has caught up with the page.
  virtual void linesRemoved() {}

 private:
  // The flush timer's end: the lines shown when the view is in sight and
  // the turn's time for showings is not spent.
  void showingDue();
  // Out of sight: only the lines the page cut leave the document, or all
  // of them when it holds far more than its lines need.
  void dropCutLines();
  void hover(const QString &href);
  void noteDropped();
  // How far below the top the line after the first `count` shown starts.
  qreal heightOfFrontLines(int count) const;
  qreal removeFrontLines(QTextCursor &cursor, int count);
  // Whether the document holds much more than its lines need: Qt never
  // gives back the room of removed text, nor a style no line uses any more.
  bool wornOut() const;
  // The document is built anew: the blank page and the page's lines.
  void noteBuilt();
  qsizetype styleCount() const;
  // Readies the block the next line starts in; the block count before it.
  int openLine(QTextCursor &cursor, const QTextBlockFormat &format);
  void insertLines(QTextCursor &cursor, const QStringList &lines);
  // A line in the builders' markup inserted as runs; false (nothing done)
  // when it is not one.
  bool insertRuns(QTextCursor &cursor, const QString &line);
  QTextBlockFormat paragraphFormat(const QString &line);

  ChatPage m_page;
  qint64 m_droppedSeen = 0;
  std::deque<int> m_blocks;  // blocks each shown line takes
  QString m_blank;           // the page the lines go on
  // Since the document was last built: the most characters of lines it
  // held, and the styles it had then.
  qsizetype m_peakLength = 0;
  qsizetype m_builtStyles = 0;
  bool m_builtAnew = false;  // built anew with its lines still to come
  // Where the member read when the document went back to the blank page out
  // of sight, the lines cut above taken off; -1: at the end.
  int m_readingAt = -1;
  std::function<int()> m_threshold;
  QHash<QString, QTextBlockFormat> m_paragraphs;
  QTimer m_flushTimer;
  QElapsedTimer m_lastShown;
  qint64 m_lastShowingMs = 0;  // how long the last showing took, with the paints after it
  // When the timer should have shown the lines, for a read that holds the
  // event loop past it.
  QDeadlineTimer m_showingDue{QDeadlineTimer::Forever};
  // Links as the page wrote them: a click reports its address parsed, which
  // changes a room name's case.
  QString m_pressedHref;
  QString m_hoveredHref;
};

// Qt reads a colour attribute only with its "#"; the chat markup writes six
// hex digits alone.
QString WithHashedColours(const QString &line);
