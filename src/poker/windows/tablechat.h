#pragma once

#include <QWidget>

class QLineEdit;
class SafeBrowser;

// The table's chat: the view of the lines and the one-line input. Lines
// arrive as HTML our own builders made; the input hands each line typed
// with Enter to the window, which decides what it means.
class TableChat : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kInputMax = 50;

  explicit TableChat(QWidget *parent = nullptr);

  void append(const QString &html);
  void clear();
  // What the view shows, as plain text.
  QString text() const;
  QLineEdit *input() const { return m_input; }

 Q_SIGNALS:
  // Enter in the input; the text as typed.
  void entered(const QString &text);

 private:
  SafeBrowser *m_view;
  QLineEdit *m_input;
};
