/*
 * Puts the chat view above a row with the input and the smiley button, and sets the table's own
 * limits and colours on them. Lines go straight to the view, while Enter, link clicks and smiley
 * clicks leave as signals for the owner to act on.
 */
#include "poker/windows/tablechat.h"

#include "poker/tablechatrules.h"
#include "rooms/chatpage.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"
#include "rooms/windows/roompictures.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TableChat::TableChat(QWidget *parent)
    : QWidget(parent),
      m_view(new ChatView(this)),
      m_input(new QLineEdit(this)),
      m_smiley(new QToolButton(this)) {
  m_view->setObjectName(QStringLiteral("WebBrowser1"));
  m_view->setToolTip(QStringLiteral("Chat Log Window.."));
  m_view->setTrimRule(ChatPage::TrimRule::table());
  m_input->setObjectName(QStringLiteral("Text2"));
  m_input->setMaxLength(poker::kTableChatInputMax);
  m_input->setStyleSheet(
      QStringLiteral("background-color: rgb(68, 80, 56); color: white; border: 1px solid black;"));
  m_smiley->setObjectName(QStringLiteral("Image5"));
  m_smiley->setIcon(roompictures::smiley());
  m_smiley->setAutoRaise(true);
  m_smiley->setToolTip(QStringLiteral("Smileys"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_view, 1);
  auto *inputRow = new QHBoxLayout;
  inputRow->setSpacing(2);
  inputRow->addWidget(m_input, 1);
  inputRow->addWidget(m_smiley);
  layout->addLayout(inputRow);
  // The view starts from the same empty page that clear() brings back.
  ClearGameBrowser(*m_view, poker::kTableChatColour);
  // The input is not emptied here; its text stays until the receiver of entered changes it.
  connect(m_input, &QLineEdit::returnPressed, this, [this] { Q_EMIT entered(m_input->text()); });
  connect(m_view, &ChatView::linkClicked, this, &TableChat::linkClicked);
  connect(m_smiley, &QToolButton::clicked, this, &TableChat::smileyClicked);
  // The view offers no menu of its own; a right click does nothing.
}

void TableChat::setBudget(ChatBudget *budget) {
  m_view->setBudget(budget);
}

void TableChat::setScrollThreshold(std::function<int()> threshold) {
  m_view->setScrollThreshold(std::move(threshold));
}

void TableChat::append(const QString &html) {
  m_view->appendLine(html);
}

void TableChat::clear() {
  ClearGameBrowser(*m_view, poker::kTableChatColour);
}

// Appended lines may still be waiting in the view, so they are flushed first or the text would
// lack them.
QString TableChat::text() const {
  m_view->flush();
  return m_view->toPlainText();
}

// setText cuts the result at the input's maximum length, so a code added to a nearly full line can
// lose its end. end(false) moves the caret without selecting.
void TableChat::appendToInput(const QString &text) {
  m_input->setText(m_input->text() + text);
  m_input->end(false);
  m_input->setFocus();
}
