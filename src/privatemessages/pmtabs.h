#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The picture of a conversation tab.
namespace TabIcon {
inline constexpr int kRead = 1;     // read, not selected
inline constexpr int kCurrent = 2;  // the selected conversation
inline constexpr int kUnread = 3;   // a message came while it was not in view
inline constexpr int kTyping = 4;   // the partner is typing
}  // namespace TabIcon

// The most conversations the window holds at once. Each weighs about 75 KB
// of view and input widgets, and the tab strip lays out every tab for each
// tab added, so a crowd of new nicks would cost memory and time without
// end: past the bound a new nick gets no tab.
inline constexpr int kMaxConversations = 100;

// The tabs of the private-message window in strip order, each with its slot:
// the number that ties a tab to its own view, input box, typing state and
// direct link for as long as the tab lives. A fresh window holds one
// placeholder tab (no caption, slot 0) that the first conversation takes.
// Positions count from 0 and change as tabs close; slots never change.
// Tabs are found by nick and by slot through an index, so a window with
// a thousand conversations finds one as fast as with two.
class PmTabs {
 public:
  struct Tab {
    QString caption;  // the partner's nick as the tab was made with it
    int slot = 0;     // 0 only on the placeholder
    int image = TabIcon::kCurrent;
  };

  PmTabs();

  int count() const { return m_tabs.size(); }
  const Tab &at(int position) const { return m_tabs.at(position); }
  const QList<Tab> &tabs() const { return m_tabs; }
  // The selected position; -1 once no tab is left.
  int selected() const { return m_selected; }
  const Tab *selectedTab() const;

  // The first tab whose caption equals `nick` ignoring case, or -1.
  int find(const QString &nick) const;
  int findSlot(int slot) const;
  bool hasPlaceholder() const;
  // The tabs that are someone's conversation (not the placeholder).
  int conversations() const { return count() - (hasPlaceholder() ? 1 : 0); }
  // kMaxConversations are open: a new nick gets no tab.
  bool full() const { return conversations() >= kMaxConversations; }

  // The slot a new tab gets: one above the highest slot present. A number
  // freed below the highest is not given out again.
  int nextSlot() const;

  // The first conversation takes the placeholder: slot 1. Returns the slot.
  int takePlaceholder(const QString &nick, int image);
  // A new tab at the end; returns its position.
  int add(const QString &nick, int image);
  void setImage(int position, int image);

  // The tab switch's pictures: the newly selected tab shows "current", a
  // tab leaving the selection with "current" shows "read"; "unread" and
  // "typing" stay until their tab is selected. Returns the positions whose
  // picture changed.
  QList<int> select(int position);
  // Removes the tab; the position to select next (the one that followed,
  // or the one before when it was the last), -1 when none is left. The
  // selection itself is the caller's, through select().
  int remove(int position);

  // Page Up and Page Down: the next and the previous tab, wrapping.
  static int nextPosition(int selected, int count);
  static int previousPosition(int selected, int count);

  // "Private Messages: (3)"
  QString windowCaption() const;

 private:
  // Indexes the tab at `position`, behind any earlier tab of its nick.
  void index(int position);
  void reindex();

  QList<Tab> m_tabs;
  int m_selected = 0;
  // The first position of each lower-cased caption and of each slot.
  QHash<QString, int> m_byNick;
  QHash<int, int> m_bySlot;
  int m_highestSlot = 0;
};
