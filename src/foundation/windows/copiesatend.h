#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QDialog;
class QLabel;
class QMessageBox;
class QPushButton;
struct WholeFileResult;

// The program's end, asked for while copies are still being made (a Save
// File As of gigabytes): a copy is finished, not cut off, and the end is
// never silent. A window, and a line on the error output, say which copies
// the end waits for and how far each is; a copy that fails is told in its
// own box and on the error output, and the end waits until the member has
// closed that box.
//
// The member may stop the copies instead: the window's "Stop the copies and
// end" button, its close box (Alt+F4, Escape) after a question, or the end
// asked for again (a second SIGTERM, Ctrl+C) at once. Each target then keeps
// the file it had, whole (a new one is not made), no temporary file is left,
// and the program ends. A copy the disk holds in its sync cannot be
// interrupted: its temporary file's name is removed beside it and the
// program ends without it; the disk never gets its rename.
class CopiesAtEnd : public QObject {
  Q_OBJECT
 public:
  // Runs `end` once no copy is being made and no box of a failed copy is
  // open, from the event loop; at once when there is none.
  explicit CopiesAtEnd(std::function<void()> end, QObject *parent = nullptr);
  ~CopiesAtEnd() override;

  // The end asked for again: the copies stop, and the program ends without
  // waiting for them or for the boxes of failed ones.
  void askedAgain();
  // Stops the copies and ends, as the window's button does.
  void stop();

  // The window that says which copies the end waits for, while it is up.
  QDialog *window() const { return m_window; }
  QPushButton *stopButton() const;
  // The question its close box asks, while it is open.
  QMessageBox *question() const { return m_question; }

 private:
  void copyEnded(const QString &source, const QString &target, const WholeFileResult &result);
  void check();
  void showCopies();
  void askToStop();
  void finish();

  std::function<void()> m_end;
  QPointer<QDialog> m_window;
  // The window's; gone with it.
  QPointer<QLabel> m_text;
  QPointer<QPushButton> m_stopButton;
  QPointer<QMessageBox> m_question;
  // Redraws the copies' progress; once stopping, looks for the copies settled.
  QTimer m_tick;
  // Ends a stop the disk holds: a removal that does not come back.
  QTimer m_stopDeadline;
  bool m_stopping = false;
};
