#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>

class ChatBudget;

// The lines of a chat view, as they were appended: the source that the trim
// and a re-render work on (never the view's own HTML). Appended lines wait
// until the view takes them, once per event-loop turn.
class ChatPage {
 public:
  // Once the lines hold more than `over` characters, the oldest whole lines
  // go until at most `keep` remain (the newest line always stays).
  struct TrimRule {
    qsizetype over = 0;  // 0: never trimmed
    qsizetype keep = 0;
    static TrimRule room() { return {180000, 125000}; }
    // Cut a tenth below the bound, so a busy table's chat is cut about once
    // per 35,000 characters of new lines rather than at every line.
    static TrimRule table() { return tenthBelow(350000); }
    // A conversation is bounded like a room, so a flood cannot grow it
    // without end.
    static TrimRule conversation() { return room(); }
    static TrimRule tenthBelow(qsizetype most) { return {most, most - most / 10}; }
    // How many of `length` characters have to go: none up to the bound,
    // else all but `keep`.
    qsizetype excess(qsizetype length) const { return over > 0 && length > over ? length - keep : 0; }
  };

  explicit ChatPage(TrimRule rule = TrimRule::room()) : m_rule(rule) {}
  ~ChatPage();
  ChatPage(const ChatPage &) = delete;
  ChatPage &operator=(const ChatPage &) = delete;

  void setTrimRule(TrimRule rule);
  // Counts the lines against `budget`, shared with other pages (null: none).
  // `cut` is called whenever the budget cuts this page for another's lines.
  void setBudget(ChatBudget *budget, std::function<void()> cut);
  void append(const QString &line);
  // Forgets every line (the view shows a blank page).
  void clear();

  const std::deque<QString> &lines() const { return m_lines; }
  // Lines ever appended, and ever dropped from the front (cut or cleared):
  // the line appended as number n (from 0) is still here while n >= dropped.
  qint64 appendedCount() const { return m_appended; }
  qint64 droppedCount() const { return m_dropped; }
  qsizetype length() const { return m_length; }
  // What the budget counts of the lines (see ChatBudget).
  qsizetype weight() const { return m_weight; }
  // What line `index` (0: the oldest kept) costs its view for the styles it
  // brought in, as the view measured it; in place of what it said before.
  void setStyleWeight(size_t index, qsizetype weight);
  // What the pictures of the line appended as number `line` (see
  // appendedCount) weigh, in place of what they weighed before; nothing
  // once the line went. The budget's pages are brought within it at once.
  void setPictureWeight(qint64 line, qsizetype weight);
  // Brings the budget's pages within it once the view has weighed new lines;
  // this page's `cut` is called too when it is cut.
  void settleBudget();

  // What the view has to do to catch up: remove `dropShown` lines from its
  // top, then show `add` at its end.
  struct Update {
    int dropShown = 0;
    QStringList add;
    bool isEmpty() const { return dropShown == 0 && add.isEmpty(); }
  };
  Update takeUpdate();
  bool hasUpdate() const { return m_dropShown > 0 || m_shown < m_lines.size(); }
  // The lines to remove from the view's top alone: the new lines keep
  // waiting (a view out of sight).
  int takeDropShown() { return std::exchange(m_dropShown, 0); }
  int dropShown() const { return m_dropShown; }
  // Every line is to be shown again from the start (a re-render).
  void showAllAgain();

 private:
  friend class ChatBudget;
  void trim();
  // Drops the oldest lines until at most `keepLength` characters and
  // `keepWeight` remain, the newest line always staying.
  void cut(qsizetype keepLength, qsizetype keepWeight);

  TrimRule m_rule;
  std::deque<QString> m_lines;
  qint64 m_appended = 0;
  qint64 m_dropped = 0;
  // What a line weighs beyond its characters, one per line.
  struct Extra {
    qsizetype styles = 0;
    qsizetype pictures = 0;
  };
  std::deque<Extra> m_extra;
  qsizetype m_length = 0;
  qsizetype m_weight = 0;
  size_t m_shown = 0;  // lines at the front that the view shows
  int m_dropShown = 0;
  ChatBudget *m_budget = nullptr;
  std::function<void()> m_budgetCut;
};

// How near its end a view stands: its height in twips over the distance
// from the top of what shows to the end of the page in pixels, both rounded
// to whole numbers (ties to even), the quotient truncated; 0 when the
// distance is 0. New lines move the view when this reaches the scroll
// threshold.
int ScrollMeasure(double heightTwips, double distancePixels);
