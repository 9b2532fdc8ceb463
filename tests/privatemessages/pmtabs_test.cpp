// The conversation tabs: slots, pictures, selection and closing.
#include "privatemessages/pmtabs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Writes the strip as one line for comparing, each tab as caption#slot/image with a star after the
// selected one. "Ann#1/2*" is Ann in slot 1 with picture 2, selected. Pictures appear as numbers:
// 1 is kRead, 2 kCurrent and 3 kUnread.
QString strip(const PmTabs &t) {
  QStringList out;
  for (int i = 0; i < t.count(); ++i)
    out << QStringLiteral("%1#%2/%3%4")
               .arg(t.at(i).caption)
               .arg(t.at(i).slot)
               .arg(t.at(i).image)
               .arg(i == t.selected() ? QStringLiteral("*") : QString());
  return out.join(u' ');
}

}  // namespace

TEST(PmTabs, AFreshWindowHasThePlaceholderWhichTheFirstConversationTakes) {
  PmTabs tabs;
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_TRUE(tabs.hasPlaceholder());
  EXPECT_EQ(tabs.find(QString()), -1) << "the placeholder is nobody's conversation";
  // The 1 returned is the tab's slot; its position in the strip is 0. add(), by contrast, returns
  // a position.
  EXPECT_EQ(tabs.takePlaceholder("Ann", TabIcon::kCurrent), 1);
  EXPECT_FALSE(tabs.hasPlaceholder());
  EXPECT_EQ(strip(tabs), "Ann#1/2*");
  EXPECT_EQ(tabs.windowCaption(), "Private Messages: (1)");
}

TEST(PmTabs, FoundByCaptionIgnoringCaseFirstMatchWins) {
  PmTabs tabs;
  tabs.takePlaceholder("Ann", TabIcon::kCurrent);
  tabs.add("bob", TabIcon::kUnread);
  // add() does not look for an existing tab, so the same nick can have two; find() then gives the
  // one further left.
  tabs.add("BOB", TabIcon::kUnread);
  EXPECT_EQ(tabs.find("ANN"), 0);
  EXPECT_EQ(tabs.find("Bob"), 1);
  EXPECT_EQ(tabs.find("Carol"), -1);
  EXPECT_EQ(tabs.at(1).caption, "bob") << "the caption stays as it was made";
}

// Tabs are found through an index beside the strip. Checked against a scan
// of the strip after every change: each removal moves the tabs after it, a
// nick with two tabs falls to the later one, the highest slot goes with its
// tab.
TEST(PmTabs, LookupsAgreeWithAScanOfTheStripAfterEveryChange) {
  const QStringList pool = {"ann", "Bob", "BOB", "carol", "Dan", "eve", "nobody", ""};
  // Works out the expected answers from at() alone, so a stale index entry cannot agree with
  // itself.
  const auto check = [&](const PmTabs &tabs, const QString &step) {
    int highest = 0;
    for (int i = 0; i < tabs.count(); ++i) highest = std::max(highest, tabs.at(i).slot);
    EXPECT_EQ(tabs.nextSlot(), highest + 1) << step.toStdString();
    for (const QString &nick : pool) {
      // Slot 0 belongs to the placeholder, which is skipped here so that the empty nick in the
      // pool is expected at -1.
      int first = -1;
      for (int i = 0; i < tabs.count() && first < 0; ++i)
        if (tabs.at(i).slot != 0 && tabs.at(i).caption.toLower() == nick.toLower()) first = i;
      EXPECT_EQ(tabs.find(nick), first) << step.toStdString() << " " << nick.toStdString();
    }
    // The range goes one past the highest slot and includes the gaps left by removed tabs, so
    // slots that nobody holds are checked for -1 too.
    for (int slot = 0; slot <= highest + 1; ++slot) {
      int first = -1;
      for (int i = 0; i < tabs.count() && first < 0; ++i)
        if (tabs.at(i).slot == slot) first = i;
      EXPECT_EQ(tabs.findSlot(slot), first) << step.toStdString() << " slot " << slot;
    }
  };
  PmTabs tabs;
  check(tabs, "fresh");
  tabs.takePlaceholder("Ann", TabIcon::kCurrent);
  for (const char *nick : {"bob", "Carol", "BOB", "Dan", "eve", "bob"}) tabs.add(nick, TabIcon::kUnread);
  check(tabs, "filled");
  // Positions to remove in turn: the first of two "bob"s, the first tab,
  // the last (highest slot), one in the middle, then all.
  for (int position : {1, 0, 4, 1, 2, 0, 1, 0}) {
    if (position >= tabs.count()) continue;
    tabs.remove(position);
    check(tabs, QStringLiteral("removed %1").arg(position));
    // Adding one tab for each one removed keeps the strip at seven, so every position in the list
    // exists when its turn comes.
    tabs.add("eve", TabIcon::kUnread);
    check(tabs, QStringLiteral("added after removing %1").arg(position));
  }
}

TEST(PmTabs, OnlyTheHighestSlotIsGivenOutAgainAndSlotsPassOneHundred) {
  PmTabs tabs;
  tabs.takePlaceholder("a", TabIcon::kCurrent);
  tabs.add("b", TabIcon::kCurrent);
  tabs.add("c", TabIcon::kCurrent);
  EXPECT_EQ(tabs.at(2).slot, 3);
  tabs.remove(1);  // slot 2 goes
  const int d = tabs.add("d", TabIcon::kCurrent);
  EXPECT_EQ(d, 2);
  // A new slot is the highest in use plus one. Slots 1 and 3 are left here, so "d" gets 4 and the
  // gap at 2 stays open. Once "d" is gone the highest is 3 again, and "e" gets 4 as well.
  EXPECT_EQ(tabs.at(d).slot, 4);
  tabs.remove(d);
  EXPECT_EQ(tabs.at(tabs.add("e", TabIcon::kCurrent)).slot, 4);
  for (int i = 0; i < 120; ++i) tabs.add(QStringLiteral("n%1").arg(i), TabIcon::kCurrent);
  // Slots 1, 3 and 4 are taken before the loop, so its 120 tabs get 5 to 124.
  EXPECT_EQ(tabs.at(tabs.count() - 1).slot, 124);
}

TEST(PmTabs, TheSwitchMakesCurrentReadAndKeepsUnreadAndTypingUntilSelected) {
  PmTabs tabs;
  tabs.takePlaceholder("Ann", TabIcon::kCurrent);
  tabs.add("Bob", TabIcon::kUnread);
  tabs.add("Carol", TabIcon::kCurrent);
  tabs.select(2);
  EXPECT_EQ(strip(tabs), "Ann#1/1 Bob#2/3 Carol#3/2*");
  // Ann is not selected at this point. Selecting her next replaces the typing picture with the
  // current one, while Bob's unread picture waits for his own turn.
  tabs.setImage(0, TabIcon::kTyping);
  tabs.select(0);
  EXPECT_EQ(strip(tabs), "Ann#1/2* Bob#2/3 Carol#3/1");
  tabs.select(1);
  EXPECT_EQ(strip(tabs), "Ann#1/1 Bob#2/2* Carol#3/1");
}

TEST(PmTabs, ClosingSelectsTheFollowingTabOrThePreviousWhenItWasTheLast) {
  const struct {
    int close;
    int next;
  } rows[] = {{1, 1}, {2, 1}, {0, 0}};
  for (const auto &r : rows) {
    PmTabs tabs;
    tabs.takePlaceholder("a", TabIcon::kCurrent);
    tabs.add("b", TabIcon::kCurrent);
    tabs.add("c", TabIcon::kCurrent);
    tabs.select(r.close);
    // remove() returns the position to select after the tabs have moved up. Closing 1 of three
    // gives 1, where "c" now stands; closing 2 leaves nothing behind it, so the answer is 1, the
    // tab before.
    EXPECT_EQ(tabs.remove(r.close), r.next) << r.close;
    EXPECT_EQ(tabs.count(), 2);
  }
  PmTabs one;
  one.takePlaceholder("a", TabIcon::kCurrent);
  // With no tab left there is nothing to select, which both the result and selected() show as -1.
  EXPECT_EQ(one.remove(0), -1);
  EXPECT_EQ(one.selected(), -1);
}

TEST(PmTabs, PageKeysWrapAroundTheStrip) {
  const struct {
    int selected, count, next, previous;
  } rows[] = {{0, 3, 1, 2}, {2, 3, 0, 1}, {1, 3, 2, 0}, {0, 2, 1, 1}};
  for (const auto &r : rows) {
    EXPECT_EQ(PmTabs::nextPosition(r.selected, r.count), r.next);
    EXPECT_EQ(PmTabs::previousPosition(r.selected, r.count), r.previous);
  }
}

TEST(PmTabs, FullWithTheMostConversationsThePlaceholderCountingForNone) {
  PmTabs tabs;
  EXPECT_EQ(tabs.conversations(), 0);
  EXPECT_FALSE(tabs.full());
  tabs.takePlaceholder("n0", TabIcon::kCurrent);
  // Together with "n0" the loop stops one conversation short of the limit, so the next add() tests
  // the exact step at which the window becomes full.
  for (int i = 1; i < kMaxConversations - 1; ++i) tabs.add(QStringLiteral("n%1").arg(i), TabIcon::kUnread);
  EXPECT_EQ(tabs.conversations(), kMaxConversations - 1);
  EXPECT_FALSE(tabs.full());
  tabs.add("last", TabIcon::kUnread);
  EXPECT_TRUE(tabs.full());
  tabs.remove(0);
  EXPECT_FALSE(tabs.full());
}
