#pragma once

#include <QWidget>

#include <functional>

class ChatBudget;
class ChatView;
class QLineEdit;
class QToolButton;
struct ViewLink;

// The table's chat: the view of the lines and the one-line input. Lines
// arrive as our own builders' HTML; the view keeps at most the table's
// bound, dropping whole lines from the top. The input hands each line
// typed with Enter to the window, which decides what it means.
class TableChat : public QWidget {
  Q_OBJECT
 public:
  explicit TableChat(QWidget *parent = nullptr);

  // Where the scroll threshold is read at each append.
  void setScrollThreshold(std::function<int()> threshold);
  // See ChatView::setBudget.
  void setBudget(ChatBudget *budget);
  void append(const QString &html);
  // Back to the empty table page.
  void clear();
  // What the view shows, as plain text, once the lines waiting are in.
  QString text() const;
  QLineEdit *input() const { return m_input; }
  QToolButton *smileyButton() const { return m_smiley; }
  // The code at the end of the input, which takes the caret and the focus.
  void appendToInput(const QString &text);
  ChatView *view() const { return m_view; }

 Q_SIGNALS:
  // Enter in the input; the text as typed.
  void entered(const QString &text);
  void linkClicked(const ViewLink &link);
  void smileyClicked();

 private:
  ChatView *m_view;
  QLineEdit *m_input;
  QToolButton *m_smiley;
};
