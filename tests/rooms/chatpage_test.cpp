#include "rooms/chatpage.h"

#include "rooms/chatbudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

QString line(int number, qsizetype size) {
  QString text = QStringLiteral("<p>%1 ").arg(number);
  return text + QString(size - text.size(), u'x');
}

qsizetype total(const std::deque<QString> &lines) {
  return std::accumulate(lines.begin(), lines.end(), qsizetype(0),
                         [](qsizetype sum, const QString &l) { return sum + l.size(); });
}

}  // namespace

TEST(ChatPage, ARoomIsCutBackToWholeLinesOnlyOncePastItsLimit) {
  ChatPage page(ChatPage::TrimRule::room());
  for (int i = 0; i < 180; ++i) page.append(line(i, 1000));
  EXPECT_EQ(page.length(), 180000);  // at the limit: nothing goes
  EXPECT_EQ(page.lines().size(), 180u);
  page.append(QStringLiteral("y"));  // one character more
  EXPECT_EQ(page.length(), 124001);
  EXPECT_EQ(page.lines().front(), line(56, 1000));
  EXPECT_EQ(page.lines().back(), QStringLiteral("y"));

  // Lines of mixed sizes: what stays is the newest whole lines that fit.
  ChatPage mixed(ChatPage::TrimRule::room());
  for (int i = 0; mixed.lines().size() == static_cast<size_t>(i); ++i)
    mixed.append(line(i, 700 + (i * 37) % 900));
  EXPECT_LE(mixed.length(), 125000);
  EXPECT_EQ(mixed.length(), total(mixed.lines()));
  const int oldest = mixed.lines().front().mid(3).section(u' ', 0, 0).toInt();
  EXPECT_GT(mixed.length() + line(oldest - 1, 700 + ((oldest - 1) * 37) % 900).size(), 125000);
}

TEST(ChatPage, ATableIsCutBackATenthBelowItsLimitOnlyOncePastIt) {
  ChatPage page(ChatPage::TrimRule::table());
  for (int i = 0; i < 350; ++i) page.append(line(i, 1000));
  EXPECT_EQ(page.length(), 350000);  // at the limit: nothing goes
  page.append(line(350, 10));
  EXPECT_EQ(page.length(), 314010);
  EXPECT_EQ(page.lines().front(), line(36, 1000));
}

// Once a page is full, every view cuts it by the same rule: rarely, each cut
// taking a run of old lines, and never holding more than its limit.
TEST(ChatPage, OnceFullAPageIsCutRarelyAndNeverPastItsLimit) {
  const struct {
    const char *view;
    ChatPage::TrimRule rule;
  } cases[] = {
      {"room", ChatPage::TrimRule::room()},
      {"conversation", ChatPage::TrimRule::conversation()},
      {"table", ChatPage::TrimRule::table()},
  };
  constexpr int kLines = 20000;
  constexpr qsizetype kLine = 150;  // a busy table's line with its markup
  for (const auto &c : cases) {
    ChatPage page(c.rule);
    int n = 0;
    while (page.length() + kLine <= c.rule.over) page.append(line(n++, kLine));
    int cuts = 0;
    qsizetype longest = 0;
    for (int i = 0; i < kLines; ++i) {
      const size_t before = page.lines().size();
      page.append(line(n++, kLine + i % 7));
      if (page.lines().size() <= before) ++cuts;
      longest = std::max(longest, page.length());
    }
    EXPECT_LE(longest, c.rule.over) << c.view;
    // A cut makes room for a few hundred lines.
    EXPECT_LE(cuts, kLines / 100) << c.view;
    EXPECT_GE(cuts, 1) << c.view;
  }
}

TEST(ChatPage, TheNewestLineStaysHoweverLong) {
  ChatPage page(ChatPage::TrimRule::room());
  page.append(line(0, 10));
  page.append(line(1, 200000));
  ASSERT_EQ(page.lines().size(), 1u);
  EXPECT_EQ(page.lines().front().size(), 200000);
}

TEST(ChatPage, TheViewLearnsWhatToDropAndWhatToShowInOneStep) {
  ChatPage page({10, 6});
  page.append(QStringLiteral("aaa"));
  page.append(QStringLiteral("bbb"));
  ChatPage::Update update = page.takeUpdate();
  EXPECT_EQ(update.dropShown, 0);
  EXPECT_EQ(update.add, (QStringList{"aaa", "bbb"}));
  EXPECT_FALSE(page.hasUpdate());

  // Lines trimmed before the view ever showed them are never handed over.
  page.append(QStringLiteral("ccc"));
  page.append(QStringLiteral("dddddd"));  // 15 > 10: down to 6
  update = page.takeUpdate();
  EXPECT_EQ(update.dropShown, 2);
  EXPECT_EQ(update.add, QStringList{"dddddd"});

  page.showAllAgain();
  update = page.takeUpdate();
  EXPECT_EQ(update.dropShown, 0);
  EXPECT_EQ(update.add, QStringList{"dddddd"});

  page.clear();
  EXPECT_FALSE(page.hasUpdate());
  EXPECT_EQ(page.length(), 0);
}

TEST(ScrollMeasure, HeightInTwipsOverThePixelsLeftToTheEnd) {
  const struct {
    double twips, pixels;
    int measure;
  } cases[] = {
      {4500, 300, 15},                           // at the end: the visible height is all that is left
      {4500, 301, 14},                           // truncated
      {4500, 346, 13},     {4500, 347, 12},      // a little more than a screen back
      {4500, 0, 0},        {4500.5, 2.5, 2250},  // ties to even: 4500 / 2
      {4501.5, 3.5, 1125},                       // 4502 / 4
  };
  for (const auto &c : cases)
    EXPECT_EQ(ScrollMeasure(c.twips, c.pixels), c.measure) << c.twips << "/" << c.pixels;
}

// Pages sharing a budget: what each weighs is its characters and
// kLineWeight per line.
class ChatBudgetTest : public ::testing::Test {
 protected:
  static constexpr qsizetype kMost = 100'000;
  static constexpr qsizetype kLine = 1000 - ChatBudget::kLineWeight;  // weighs 1,000

  ChatPage &page() {
    pages.push_back(std::make_unique<ChatPage>(ChatPage::TrimRule::room()));
    const size_t index = pages.size() - 1;
    cuts.push_back(0);
    pages.back()->setBudget(&budget, [this, index] { ++cuts[index]; });
    return *pages.back();
  }

  ChatBudget budget{kMost};
  std::vector<std::unique_ptr<ChatPage>> pages;
  std::vector<int> cuts;
};

TEST_F(ChatBudgetTest, PagesWithinTheBudgetTogetherKeepEveryLine) {
  ChatPage &a = page();
  ChatPage &b = page();
  for (int i = 0; i < 50; ++i) {
    a.append(line(i, kLine));
    b.append(line(i, kLine));
  }
  EXPECT_EQ(budget.total(), kMost);  // at the bound: nothing goes
  EXPECT_EQ(a.lines().size(), 50u);
  EXPECT_EQ(b.lines().size(), 50u);
  EXPECT_EQ(cuts, (std::vector<int>{0, 0}));
}

// However many quiet pages there are, the busy ones are cut first, and the
// pages never weigh more than the budget together.
TEST_F(ChatBudgetTest, TheHeaviestPagesAreCutAndTheQuietOnesKeepTheirLines) {
  std::vector<ChatPage *> quiet;
  for (int q = 0; q < 20; ++q) {
    quiet.push_back(&page());
    quiet.back()->append(line(q, kLine));
  }
  ChatPage &busy = page();
  ChatPage &busier = page();
  for (int i = 0; i < 1000; ++i) {
    busy.append(line(i, kLine));
    busier.append(line(i, kLine));
    busier.append(line(i, kLine));
    ASSERT_LE(budget.total(), kMost) << i;
  }
  for (const ChatPage *q : quiet) EXPECT_EQ(q->lines().size(), 1u);
  // The two share what the quiet ones leave, and each is cut a tenth below
  // its share at most once per tenth of new lines.
  EXPECT_GE(busy.weight(), 30'000);
  EXPECT_GE(busier.weight(), 30'000);
  EXPECT_EQ(busy.lines().back(), line(999, kLine));
  EXPECT_LT(cuts[20], 1000 / 3);
  EXPECT_EQ(budget.total(), std::accumulate(pages.begin(), pages.end(), qsizetype(0),
                                            [](qsizetype sum, const auto &p) { return sum + p->weight(); }));
}

// A page cut for another page's lines is told, so its view can show the
// cut; the page that grew is not.
TEST_F(ChatBudgetTest, APageCutForAnothersLinesIsTold) {
  ChatPage &old = page();
  for (int i = 0; i < 100; ++i) old.append(line(i, kLine));
  ChatPage &fresh = page();
  for (int i = 0; i < 10; ++i) fresh.append(line(i, kLine));
  EXPECT_EQ(cuts[0], 1);
  EXPECT_EQ(cuts[1], 0);
  EXPECT_EQ(fresh.lines().size(), 10u);
  EXPECT_LE(budget.total(), kMost);
}

// A picture weighs in its line from when it is ready: the budget cuts older
// lines for it at once, it goes with its line, and a line already gone
// takes no weight.
TEST_F(ChatBudgetTest, APictureWeighsInItsLineUntilTheLineGoes) {
  ChatPage &other = page();
  for (int i = 0; i < 40; ++i) other.append(line(i, kLine));
  ChatPage &pictures = page();
  for (int i = 0; i < 40; ++i) pictures.append(line(i, kLine));
  pictures.setPictureWeight(39, 50'000);
  EXPECT_LE(budget.total(), kMost);
  EXPECT_EQ(other.lines().size(), 40u) << "the lighter page keeps all";
  EXPECT_LT(pictures.lines().size(), 40u) << "older lines went for the picture";
  EXPECT_EQ(pictures.lines().back(), line(39, kLine));
  EXPECT_EQ(cuts[1], 1) << "told, so its view drops what went";

  pictures.setPictureWeight(39, 10'000);  // weighed again: in place of before
  EXPECT_EQ(pictures.weight(), qsizetype(pictures.lines().size()) * 1000 + 10'000);
  pictures.setPictureWeight(0, 50'000);  // its line went: nothing
  EXPECT_EQ(pictures.weight(), qsizetype(pictures.lines().size()) * 1000 + 10'000);
  pictures.setPictureWeight(39, 2 * kMost);
  EXPECT_EQ(pictures.lines().size(), 1u) << "the newest line stays, whatever its picture weighs";
  EXPECT_EQ(other.lines().size(), 40u);
  EXPECT_EQ(budget.total(), other.weight() + pictures.weight());
}

// A closed view gives its weight back; a page outliving the budget goes on
// by its own bound.
TEST_F(ChatBudgetTest, AClosedPageGivesItsWeightBack) {
  ChatPage &a = page();
  a.append(line(0, kLine));
  page().append(line(1, kLine));
  pages.pop_back();
  EXPECT_EQ(budget.total(), 1000);
  auto outlived = std::make_unique<ChatPage>(ChatPage::TrimRule::room());
  {
    ChatBudget shortLived(1000);
    outlived->setBudget(&shortLived, {});
  }
  for (int i = 0; i < 300; ++i) outlived->append(line(i, kLine));
  EXPECT_LE(outlived->length(), 180'000);
  EXPECT_GT(outlived->lines().size(), 1u);
}
