#pragma once

#include "foundation/windows/frameclicks.h"
#include "foundation/windows/typedkeys.h"
#include "rooms/joinrequests.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class QWidget;

// The keys the member types between asking to join a room or a table and
// that place's input line having the keyboard. A key goes to the window it
// was typed in, with one exception: until the answer, the window the join
// was asked from (the list, the prompt, the invitation, which stays until
// the place's window takes the keyboard, ten seconds at most once the place
// opened) types for the place, and so does a key that reaches no window of
// the program. Those keys are held in order, input-method letters too, and
// go into the place's input line as it opens.
//
// The member's click into, or activation of, any other window ends the
// hold at once: the keys typed there stay there, and what was held goes to
// the place when its answer comes, which then opens it without the
// keyboard. A second join ends the first's hold. A join that is refused or
// not answered in time never gets its keys: nothing held is sent anywhere,
// Enter included, and a box shows them to be read and taken. The member
// typing on "at once" in the window asked from after a refusal still types
// for the place asked, so the keys of that burst go into the same box.
// Escape is the member's: it ends the hold and acts where it was typed.
class JoinTypeAhead : public QObject {
 public:
  // Why the place asked for does not open.
  enum class Miss { Refused, LinkLost, NoAnswer, CannotOpen };
  // How a place the server lets the member into opens.
  enum class Entry { Forward, Quiet };

  explicit JoinTypeAhead(JoinRequests &requests, QObject *parent = nullptr);
  ~JoinTypeAhead() override;

  // Forward with the keyboard while the member's keys are held for it;
  // quietly once the member typed on elsewhere or was told it did not come;
  // `unasked` for a join the member did not ask for.
  Entry entry(JoinPlace place, const QString &name, Entry unasked) const;
  // `name` opened, `line` its input line: what was held for it goes there,
  // and, until its window has the keyboard, the keys the hold takes.
  void entered(JoinPlace place, const QString &name, QWidget *line);
  // The place asked for will not open: what was held is never sent.
  void missed(JoinPlace place, const QString &name, Miss why);
  // A server notice that refuses a join names its place: true when it did.
  bool refusedBy(const QString &notice);
  // The link ended: no join waiting will be answered.
  void linkLost();
  // The member asked for a place open already: it comes forward as a box
  // says so, and the keys typed at once go into `line`, not into the box.
  void alreadyOpen(QWidget *line);
  // Keys are held or handed on for a join.
  bool holding() const { return m_mode != Mode::None; }

  // Shows the box that says what was typed and not sent: its title and
  // text (plain).
  void setShowUnsent(std::function<void(const QString &title, const QString &text)> show) {
    m_showUnsent = std::move(show);
  }

  // The text the held keys typed, a line per Enter, empty lines left out.
  static QStringList typedLines(const std::vector<std::unique_ptr<QEvent>> &keys);
  // What the box says of `lines` typed for `name` that did not open.
  static QString unsentText(JoinPlace place, const QString &name, Miss why, const QStringList &lines);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // What the member typed for one request.
  struct Kept {
    JoinPlace place = JoinPlace::Room;
    QString name;
    std::vector<std::unique_ptr<QEvent>> keys;
  };
  enum class Mode {
    None,
    Collect,  // the holder's keys are kept until its answer
    Deliver,  // the place opened: the keys go into its line
    Burst,    // refused while the member typed for it: the keys go into its box
  };

  void asked(const JoinRequests::Request &request, QObject *from);
  void givenUp(const JoinRequests::Request &request);
  void miss(const JoinRequests::Request &request, Miss why);
  // The member picked `window` (a click, or the window manager's activation).
  void turnedTo(const QWidget *window, bool click);
  // The window the hold takes keys from: the one asked from, or the one
  // behind it once it went.
  const QWidget *origin() const;
  // A key reaching `window` is the hold's.
  bool takes(const QWidget *window) const;
  // A key as held or handed on: a press through the dead keys, nothing
  // while a sequence goes on.
  std::unique_ptr<QEvent> composed(const QEvent *event);
  void keep(std::vector<std::unique_ptr<QEvent>> &into, const QEvent *event);
  // A key the hold lets go to the window it reached: composed there as the
  // input method would, while the hold keeps the input method off.
  bool passOn(typedkeys::Kind kind, const QEvent *event);
  // `key` composed for the focused widget: false when it goes on as it is.
  bool composeAtFocus(const QKeyEvent &key);
  // After a hold, keys Qt read while its compose was off still come as
  // keys: a dead key among them is composed for a line that composes.
  bool composeLate(QObject *watched, QEvent *event);
  // A dead key struck and left without its letter marks nothing.
  void forgetDeadKeys();
  // Qt's own compose off for the hold, or back on after it.
  void composeInHold(bool hold);
  void deliver(const QEvent *event);
  void showUnsent(const Kept &kept, Miss why);
  // The burst after a miss is over: the box, then the keys are free.
  void finishBurst();
  void setMode(Mode mode);

  JoinRequests &m_requests;
  std::map<quint64, Kept> m_kept;  // by request
  Mode m_mode = Mode::None;
  quint64 m_id = 0;  // the request collecting
  QPointer<QWidget> m_origin;
  // The part of it the member typed in as the join was asked (a room's
  // line among the room window's tabs): keys that reach another part once
  // the member clicked there are the member's work there.
  QPointer<QWidget> m_originFocus;
  bool m_clickedWithin = false;  // the member clicked in the window asked from since
  QPointer<QWidget> m_behind;    // for a place open already: the window its box went from
  QPointer<QWidget> m_line;      // delivering
  // The place's window was activated: a window activated after it is the
  // member's turn, the window asked from too.
  bool m_placeActivated = false;
  // Dead keys are composed as held: while a join holds keys, Qt's compose
  // is told no widget takes an input method, or a dead key it kept would
  // lose its accent where the keyboard moves before the letter comes.
  typedkeys::Composer m_compose;
  typedkeys::Composer m_passCompose;  // for keys the hold lets go
  bool m_composeOff = false;
  // The member's turning to another program's window, which the program's
  // own events do not show.
  FrameClicks m_turns;
  // After a miss: what the burst typed, the pause that ends it, and its bound.
  Kept m_burst;
  Miss m_why = Miss::Refused;
  QTimer m_pause;
  QTimer m_handOver;  // the bound of Deliver
  QElapsedTimer m_sinceMiss;
  std::function<void(const QString &title, const QString &text)> m_showUnsent;
};
