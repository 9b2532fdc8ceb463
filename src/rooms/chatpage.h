#pragma once

#include <QString>
#include <QStringList>

#include <deque>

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
    static TrimRule table() { return {350000, 315000}; }
    // A conversation is bounded like a room, so a flood cannot grow it
    // without end.
    static TrimRule conversation() { return room(); }
  };

  explicit ChatPage(TrimRule rule = TrimRule::room()) : m_rule(rule) {}

  void setTrimRule(TrimRule rule);
  void append(const QString &line);
  // Forgets every line (the view shows a blank page).
  void clear();

  const std::deque<QString> &lines() const { return m_lines; }
  qsizetype length() const { return m_length; }

  // What the view has to do to catch up: remove `dropShown` lines from its
  // top, then show `add` at its end.
  struct Update {
    int dropShown = 0;
    QStringList add;
    bool isEmpty() const { return dropShown == 0 && add.isEmpty(); }
  };
  Update takeUpdate();
  bool hasUpdate() const { return m_dropShown > 0 || m_shown < m_lines.size(); }
  // Every line is to be shown again from the start (a re-render).
  void showAllAgain();

 private:
  void trim();

  TrimRule m_rule;
  std::deque<QString> m_lines;
  qsizetype m_length = 0;
  size_t m_shown = 0;  // lines at the front that the view shows
  int m_dropShown = 0;
};

// How near its end a view stands: its height in twips over the distance
// from the top of what shows to the end of the page in pixels, both rounded
// to whole numbers (ties to even), the quotient truncated; 0 when the
// distance is 0. New lines move the view when this reaches the scroll
// threshold.
int ScrollMeasure(double heightTwips, double distancePixels);
