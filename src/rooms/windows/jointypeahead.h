#pragma once

#include "rooms/joinrequests.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

// The keys the member types between asking to join a room or a table and
// that place's input line having the keyboard. Until the server answers,
// the keyboard is still with the list, the prompt or the window behind
// them, and the place comes forward only with the answer: the keys are held
// in order, go into its input line as it opens, and so do keys that reach
// another window until the place's window has the keyboard.
//
// A join that is refused or not answered in time never gets them: nothing
// held is sent anywhere, Enter included. The member typing on "at once"
// after the refusal still types for the place asked, so the keys of that
// burst are held too; once the member pauses (or clicks), one box shows all
// of it, to be read and taken, and later keys go where the keyboard is.
class JoinTypeAhead : public QObject {
 public:
  // Why the place asked for does not open.
  enum class Miss { Refused, LinkLost, NoAnswer, CannotOpen };

  explicit JoinTypeAhead(QObject *parent = nullptr);
  ~JoinTypeAhead() override;

  // The member asked to join `name`: keys from now on are held for it.
  void hold(JoinPlace place, const QString &name);
  // `name` opened forward, `line` its input line with the focus.
  void open(JoinPlace place, const QString &name, QWidget *line);
  // The place asked for will not open (a server's refusal, the link gone, a
  // window that cannot open): what is held is never sent. Nothing changes
  // when no join waits for its answer.
  void miss(Miss why);
  // The same for a place known by name: only a wait for that place ends.
  void miss(Miss why, JoinPlace place, const QString &name);
  // The member asked for a place open already: it comes forward as a box
  // says so, and the keys typed at once go into `line`, not into the box.
  void alreadyOpen(JoinPlace place, const QString &name, QWidget *line);
  bool holding() const { return !m_name.isEmpty(); }
  // A join waits for its answer, keys held for it.
  bool waiting() const { return holding() && !m_line && !m_missed; }

  // Shows the box that says what was typed and not sent: its title and
  // text (plain).
  void setShowUnsent(std::function<void(const QString &title, const QString &text)> show) {
    m_showUnsent = std::move(show);
  }

  // The text the held keys typed, a line per Enter, empty lines left out.
  static QStringList typedLines(const std::vector<std::unique_ptr<QKeyEvent>> &keys);
  // What the box says of `lines` typed for `name` that did not open.
  static QString unsentText(JoinPlace place, const QString &name, Miss why, const QStringList &lines);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void deliver(QKeyEvent *key);
  void noAnswer();
  // The burst after a miss is over: the box, then the keys are free.
  void finishMiss();
  void stop();

  JoinPlace m_place = JoinPlace::Room;
  QString m_name;
  QPointer<QWidget> m_line;
  std::vector<std::unique_ptr<QKeyEvent>> m_keys;
  QTimer m_answer;  // the server's time to answer the join
  // After a miss: the pause that ends the member's burst, and its bound.
  bool m_missed = false;
  Miss m_why = Miss::Refused;
  QTimer m_pause;
  QElapsedTimer m_sinceMiss;
  std::function<void(const QString &title, const QString &text)> m_showUnsent;
};
