/*
 * Keeps a running total of the weights of all joined pages and trims the heaviest once it passes
 * the bound. The pages are not owned: one must leave before it is destroyed, and the destructor
 * clears the links back.
 */
#include "rooms/chatbudget.h"

#include "rooms/chatpage.h"

#include <algorithm>

ChatBudget::~ChatBudget() {
  for (ChatPage *page : m_pages) {
    page->m_budget = nullptr;
    page->m_budgetCut = {};
  }
}

qsizetype ChatBudget::share() const {
  std::vector<qsizetype> weights;
  weights.reserve(m_pages.size());
  for (const ChatPage *page : m_pages) weights.push_back(page->weight());
  std::sort(weights.begin(), weights.end());
  // The lightest pages keep all they weigh; the rest share what is left.
  qsizetype left = m_most;
  // With m_most 100 and weights 10, 50 and 80: 10 is under 33, leaving 90 for two; 50 is over 45,
  // so the share is 45, and 10 + 45 + 45 makes 100.
  for (size_t i = 0; i < weights.size(); ++i) {
    const qsizetype even = left / static_cast<qsizetype>(weights.size() - i);
    if (weights[i] > even) return even;
    left -= weights[i];
  }
  return m_most;
}

void ChatBudget::join(ChatPage *page) {
  m_pages.push_back(page);
  m_total += page->weight();
  // A page may bring lines with it; null means that the joining page is told too if it is cut.
  settle(nullptr);
}

void ChatBudget::leave(ChatPage *page) {
  m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
  m_total -= page->weight();
}

void ChatBudget::settle(const ChatPage *grown) {
  if (m_total <= m_most) return;
  // Worked out once before any cut, so that every page is measured against the same share.
  const ChatPage::TrimRule rule = ChatPage::TrimRule::tenthBelow(share());
  for (ChatPage *page : m_pages) {
    if (page->weight() <= rule.over) continue;
    page->cut(page->length(), rule.keep);
    if (page != grown && page->m_budgetCut) page->m_budgetCut();
  }
}
