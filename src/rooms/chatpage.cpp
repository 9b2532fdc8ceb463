/*
 * Keeps a chat view's lines together with running totals of their length and weight. Appending
 * adds to the totals, then trims by the page's own rule and lets the shared budget settle. Lines,
 * extras and totals must change together, and each change of weight is reported to the budget as a
 * difference. The view catches up through takeUpdate, which relies on counts of lines shown and
 * lines dropped.
 */
#include "rooms/chatpage.h"

#include "rooms/chatbudget.h"

#include <cmath>
#include <utility>

ChatPage::~ChatPage() {
  setBudget(nullptr, {});
}

void ChatPage::setTrimRule(TrimRule rule) {
  m_rule = rule;
  trim();
}

void ChatPage::setBudget(ChatBudget *budget, std::function<void()> cut) {
  // The old budget is left before the pointer changes, so a page is counted in one budget at a
  // time.
  if (m_budget) m_budget->leave(this);
  m_budget = budget;
  m_budgetCut = std::move(cut);
  if (m_budget) m_budget->join(this);
}

void ChatPage::append(const QString &line) {
  m_lines.push_back(line);
  ++m_appended;
  m_extra.emplace_back();
  m_length += line.size();
  const qsizetype weight = line.size() + ChatBudget::kLineWeight;
  m_weight += weight;
  // The growth is reported before trimming, since cut reports only what it removes.
  if (m_budget) m_budget->grew(weight);
  trim();
  if (m_budget) m_budget->settle(this);
}

void ChatPage::setStyleWeight(size_t index, qsizetype weight) {
  if (index >= m_extra.size()) return;
  // The exchange stores the new weight and returns the old, so only the difference is counted.
  const qsizetype change = weight - std::exchange(m_extra[index].styles, weight);
  m_weight += change;
  if (m_budget) m_budget->grew(change);
}

void ChatPage::setPictureWeight(qint64 line, qsizetype weight) {
  if (line < m_dropped || line >= m_appended) return;
  const qsizetype change = weight - std::exchange(m_extra[size_t(line - m_dropped)].pictures, weight);
  m_weight += change;
  if (!m_budget) return;
  m_budget->grew(change);
  m_budget->settle(nullptr);
}

void ChatPage::settleBudget() {
  if (m_budget) m_budget->settle(nullptr);
}

void ChatPage::clear() {
  // The budget must hear of the loss before the weight is zeroed.
  if (m_budget) m_budget->grew(-m_weight);
  m_lines.clear();
  m_extra.clear();
  m_dropped = m_appended;
  m_length = 0;
  m_weight = 0;
  m_shown = 0;
  m_dropShown = 0;
}

ChatPage::Update ChatPage::takeUpdate() {
  Update update;
  update.dropShown = m_dropShown;
  for (size_t i = m_shown; i < m_lines.size(); ++i) update.add.append(m_lines[i]);
  m_shown = m_lines.size();
  m_dropShown = 0;
  return update;
}

void ChatPage::showAllAgain() {
  m_shown = 0;
  m_dropShown = 0;
}

void ChatPage::trim() {
  // Passing the present weight as its own limit leaves length alone to decide the cut.
  if (m_rule.excess(m_length) > 0) cut(m_rule.keep, m_weight);
}

void ChatPage::cut(qsizetype keepLength, qsizetype keepWeight) {
  const qsizetype before = m_weight;
  while ((m_length > keepLength || m_weight > keepWeight) && m_lines.size() > 1) {
    const qsizetype size = m_lines.front().size();
    m_length -= size;
    m_weight -= size + ChatBudget::kLineWeight + m_extra.front().styles + m_extra.front().pictures;
    m_lines.pop_front();
    m_extra.pop_front();
    ++m_dropped;
    // Only lines the view has taken need removing there; one dropped while still waiting is simply
    // never added.
    if (m_shown > 0) {
      --m_shown;
      ++m_dropShown;
    }
  }
  if (m_budget) m_budget->grew(m_weight - before);
}

int ScrollMeasure(double heightTwips, double distancePixels) {
  const double height = std::nearbyint(heightTwips);
  const double distance = std::nearbyint(distancePixels);
  if (distance == 0) return 0;
  // Heights of 300 over 40 pixels give 7.5, truncated to 7.
  return static_cast<int>(std::trunc(height / distance));
}
