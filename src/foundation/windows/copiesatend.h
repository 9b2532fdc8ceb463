#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QLabel;
struct WholeFileResult;

// The program's end, asked for while copies are still being made (a Save
// File As of gigabytes): a copy is finished, not cut off, and the end is
// never silent. A window, and a line on the error output, say which copies
// the end waits for; a copy that fails is told in its own box and on the
// error output, and the end waits until the member has closed that box.
class CopiesAtEnd : public QObject {
  Q_OBJECT
 public:
  // Runs `end` once no copy is being made and no box of a failed copy is
  // open, from the event loop; at once when there is none.
  explicit CopiesAtEnd(std::function<void()> end, QObject *parent = nullptr);
  ~CopiesAtEnd() override;

  // The end asked for again: with every copy made, the boxes of failed ones
  // no longer hold it. A copy still being made is waited for all the same.
  void askedAgain();

  // The window that says which copies the end waits for, while it is up.
  QDialog *window() const { return m_window; }

 private:
  void copyEnded(const QString &source, const QString &target, const WholeFileResult &result);
  void check();
  void showCopies();
  void finish();

  std::function<void()> m_end;
  QPointer<QDialog> m_window;
  QLabel *m_text = nullptr;
};
