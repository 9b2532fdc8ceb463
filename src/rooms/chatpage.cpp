#include "rooms/chatpage.h"

#include <cmath>

void ChatPage::setTrimRule(TrimRule rule) {
  m_rule = rule;
  trim();
}

void ChatPage::append(const QString &line) {
  m_lines.push_back(line);
  m_length += line.size();
  trim();
}

void ChatPage::clear() {
  m_lines.clear();
  m_length = 0;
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
  if (m_rule.over <= 0 || m_length <= m_rule.over) return;
  while (m_length > m_rule.keep && m_lines.size() > 1) {
    m_length -= m_lines.front().size();
    m_lines.pop_front();
    if (m_shown > 0) {
      --m_shown;
      ++m_dropShown;
    }
  }
}

int ScrollMeasure(double heightTwips, double distancePixels) {
  const double height = std::nearbyint(heightTwips);
  const double distance = std::nearbyint(distancePixels);
  if (distance == 0) return 0;
  return static_cast<int>(std::trunc(height / distance));
}
