#include "rooms/windows/jointypeahead.h"

#include "foundation/clock.h"
#include "foundation/windows/keyboardhandover.h"
#include "foundation/windows/typedkeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <iterator>

namespace {

// A pause in the member's typing that ends a burst.
constexpr int kPauseMs = 1500;
// The longest a burst after a miss is held, however the member types on.
constexpr int kMostMissMs = 10000;
// The longest the window asked from types for a place that opened: a window
// manager that keeps the place's window from the keyboard (on another
// desktop) would leave it typing for a window the member cannot see.
constexpr int kMostHandOverMs = 10000;
// The most keys held for a join: a page of text, not a flood from a stuck key.
constexpr std::size_t kMostKeys = 4000;

// Keys the hold sends on, and those it replays to read them, pass it.
int g_sending = 0;

struct Sending {
  Sending() { ++g_sending; }
  ~Sending() { --g_sending; }
  Sending(const Sending &) = delete;
  Sending &operator=(const Sending &) = delete;
};

bool isEnter(const QKeyEvent &key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

bool isEscape(const QEvent *event) {
  return (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
          event->type() == QEvent::KeyRelease) &&
         static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

}  // namespace

JoinTypeAhead::JoinTypeAhead(JoinRequests &requests, QObject *parent)
    : QObject(parent), m_requests(requests), m_turns([this](FrameClicks::Where, QWidget *window) {
        // Ahead of the window manager, which may hold a click before the
        // window gets it while the keys typed after it go on.
        turnedTo(window, true);
      }) {
  m_requests.setOnAsked(
      [this](const JoinRequests::Request &request, QObject *from) { asked(request, from); });
  m_requests.setOnGivenUp([this](const JoinRequests::Request &request) { givenUp(request); });
  m_pause.setSingleShot(true);
  connect(&m_pause, &QTimer::timeout, this, &JoinTypeAhead::finishBurst);
  m_handOver.setSingleShot(true);
  connect(&m_handOver, &QTimer::timeout, this, [this] {
    if (m_mode != Mode::Deliver) return;
    const QPointer<QWidget> from = m_origin;
    setMode(Mode::None);
    // Its keys are its own again, or the window's behind it.
    CloseHandedOver(from);
  });
  // Outside a hold it looks only at dead keys (composeLate).
  if (qApp) qApp->installEventFilter(this);
}

JoinTypeAhead::~JoinTypeAhead() {
  m_requests.setOnAsked({});
  m_requests.setOnGivenUp({});
  setMode(Mode::None);
}

void JoinTypeAhead::asked(const JoinRequests::Request &request, QObject *fromWindow) {
  // A new join: what the last one missed is told now, and the keys from
  // here on are the new one's.
  if (m_mode == Mode::Burst) finishBurst();
  Kept &kept = m_kept[request.id];
  kept.place = request.place;
  kept.name = request.name;
  // The member acts in the window that asks, or in the window that has the
  // keyboard where the caller does not say. It stays until the place's
  // window has the keyboard: the window behind it is the member's own.
  QWidget *named =
      fromWindow && fromWindow->isWidgetType() ? static_cast<QWidget *>(fromWindow)->window() : nullptr;
  m_origin = named ? named : QApplication::activeWindow();
  m_originFocus = m_origin ? m_origin->focusWidget() : nullptr;
  m_clickedWithin = false;
  m_behind = nullptr;
  m_line = nullptr;
  m_id = request.id;
  // A dead key struck before it marks the letter typed after it: the list
  // asks again as it sends the join, whatever the member is typing.
  setMode(Mode::Collect);
}

void JoinTypeAhead::givenUp(const JoinRequests::Request &request) {
  miss(request, Miss::NoAnswer);
}

JoinTypeAhead::Entry JoinTypeAhead::entry(JoinPlace place, const QString &name, Entry unasked) const {
  const std::optional<JoinRequests::Request> request = m_requests.find(place, name);
  if (!request) return unasked;
  return request->state == JoinRequests::State::Holding ? Entry::Forward : Entry::Quiet;
}

void JoinTypeAhead::entered(JoinPlace place, const QString &name, QWidget *line) {
  const std::optional<JoinRequests::Request> request = m_requests.answer(place, name);
  if (!request) return;
  Kept kept;
  if (const auto it = m_kept.find(request->id); it != m_kept.end()) {
    kept = std::move(it->second);
    m_kept.erase(it);
  }
  // Told already that it did not come: the member has the keys in a box.
  if (request->state == JoinRequests::State::GivenUp) return;
  const bool holder = m_mode == Mode::Collect && m_id == request->id;
  if (holder) {
    m_line = line;
    setMode(Mode::Deliver);
  }
  {
    const QPointer<QWidget> to = line;
    const Sending sending;
    const quint64 collecting = m_mode == Mode::Collect ? m_id : 0;
    for (auto key = kept.keys.begin(); key != kept.keys.end() && to; ++key) {
      std::unique_ptr<QEvent> copy((*key)->clone());
      QCoreApplication::sendEvent(to, copy.get());
      if (m_mode != Mode::Collect || m_id == collecting) continue;
      // A join typed among the held keys asked for another place: the keys
      // typed after it are that place's.
      std::vector<std::unique_ptr<QEvent>> &next = m_kept[m_id].keys;
      next.insert(next.begin(), std::make_move_iterator(key + 1), std::make_move_iterator(kept.keys.end()));
      // Typed before the member turned away, it asks for nothing now.
      if (!holder) {
        m_requests.endHold();
        setMode(Mode::None);
      }
      return;
    }
  }
  // The place's window has the keyboard, and the window asked from no
  // longer can: the keys after go there by themselves.
  if (holder && m_mode == Mode::Deliver && m_line && m_line->window()->isActiveWindow() &&
      (!m_origin || !m_origin->isVisible() || m_origin == m_line->window()))
    setMode(Mode::None);
}

void JoinTypeAhead::missed(JoinPlace place, const QString &name, Miss why) {
  if (const std::optional<JoinRequests::Request> request = m_requests.answer(place, name)) {
    if (request->state == JoinRequests::State::GivenUp)
      m_kept.erase(request->id);
    else
      miss(*request, why);
  }
}

bool JoinTypeAhead::refusedBy(const QString &notice) {
  const std::optional<JoinRequests::Request> request = m_requests.refusedBy(notice);
  if (!request) return false;
  if (request->state == JoinRequests::State::GivenUp)
    m_kept.erase(request->id);
  else
    miss(*request, Miss::Refused);
  return true;
}

void JoinTypeAhead::linkLost() {
  for (const JoinRequests::Request &request : m_requests.clear()) {
    if (request.state == JoinRequests::State::GivenUp)
      m_kept.erase(request.id);
    else
      miss(request, Miss::LinkLost);
  }
  // A dead key struck before the drop marks nothing after it, as the drop's
  // own hold has it.
  forgetDeadKeys();
  // The member typing on for the place still types for it, into its box,
  // as after a refusal; where the drop took the window typed in, the drop's
  // own hold has the keys first.
  if (m_mode == Mode::Burst) return;
  setMode(Mode::None);
}

void JoinTypeAhead::alreadyOpen(QWidget *line) {
  if (m_mode == Mode::Burst) finishBurst();
  m_requests.endHold();
  QWidget *from = QApplication::activeWindow();
  m_origin = from;
  m_behind = from && from->parentWidget() ? from->parentWidget()->window() : nullptr;
  m_id = 0;
  m_line = line;
  setMode(Mode::Deliver);
}

void JoinTypeAhead::miss(const JoinRequests::Request &request, Miss why) {
  Kept kept;
  if (const auto it = m_kept.find(request.id); it != m_kept.end()) {
    kept = std::move(it->second);
    m_kept.erase(it);
  }
  kept.place = request.place;
  kept.name = request.name;
  if (m_mode == Mode::Collect && m_id == request.id) {
    // The member may still be typing for it: the burst goes into its box.
    m_burst = std::move(kept);
    m_why = why;
    m_sinceMiss.start();
    m_pause.start(Clock::interval(kPauseMs));
    setMode(Mode::Burst);
    return;
  }
  if (m_mode == Mode::Collect && m_id == request.id) setMode(Mode::None);
  showUnsent(kept, why);
}

void JoinTypeAhead::finishBurst() {
  if (m_mode != Mode::Burst) return;
  const Kept burst = std::move(m_burst);
  m_burst = Kept();
  const QPointer<QWidget> from = m_origin;
  setMode(Mode::None);
  // The list or prompt asked from goes, as it would have with the place.
  CloseHandedOver(from);
  showUnsent(burst, m_why);
}

void JoinTypeAhead::showUnsent(const Kept &kept, Miss why) {
  const QStringList lines = typedLines(kept.keys);
  if (!lines.isEmpty() && m_showUnsent)
    m_showUnsent(QStringLiteral("Error: Not Sent.."), unsentText(kept.place, kept.name, why, lines));
}

void JoinTypeAhead::setMode(Mode mode) {
  if (m_mode == Mode::None && mode != Mode::None) {
    // A dead key the member left pending after an earlier hold is not this one's.
    m_passCompose.reset();
    composeInHold(true);
  }
  if (m_mode != Mode::None && mode == Mode::None) composeInHold(false);
  m_turns.watch(mode != Mode::None);
  if (mode != Mode::Burst) m_pause.stop();
  if (mode != Mode::Deliver) m_handOver.stop();
  if (mode == Mode::Deliver && m_mode != Mode::Deliver) m_handOver.start(Clock::interval(kMostHandOverMs));
  if (mode != m_mode) {
    // A dead key left without its letter as the hold ends marks the letter
    // typed next, where it is typed, as Qt's compose would have.
    if (mode == Mode::None && !m_passCompose.composing()) m_passCompose.takeOver(m_compose);
    if (mode == Mode::None) m_compose.reset();
    m_placeActivated = false;
  }
  m_mode = mode;
  if (mode == Mode::None) {
    m_id = 0;
    m_origin = nullptr;
    m_originFocus = nullptr;
    m_clickedWithin = false;
    m_behind = nullptr;
    m_line = nullptr;
  }
}

void JoinTypeAhead::forgetDeadKeys() {
  m_compose.reset();
  m_passCompose.reset();
}

void JoinTypeAhead::composeInHold(bool hold) {
  if (!qApp) return;
  // Another input method (one the desktop names) keeps its keys: its text
  // comes composed, whatever the focus does.
  const QString module = qEnvironmentVariable("QT_IM_MODULE");
  if (!module.isEmpty() && module != QLatin1String("compose")) return;
  if (hold) {
    // A dead key Qt's compose kept from before the join would mark a key
    // typed later in another window; the accent is not the place's.
    QGuiApplication::inputMethod()->reset();
  }
  m_composeOff = hold;
  QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

bool JoinTypeAhead::passOn(typedkeys::Kind kind, const QEvent *event) {
  if (!m_composeOff || kind != typedkeys::Kind::Press) return false;
  return composeAtFocus(static_cast<const QKeyEvent &>(*event));
}

bool JoinTypeAhead::composeAtFocus(const QKeyEvent &key) {
  const std::unique_ptr<QEvent> typed = m_passCompose.feed(key);
  if (typed && typed->type() == QEvent::KeyPress) return false;
  if (QObject *focus = QGuiApplication::focusObject(); typed && focus) {
    const Sending sending;
    QCoreApplication::sendEvent(focus, typed.get());
  }
  return true;
}

bool JoinTypeAhead::composeLate(QObject *watched, QEvent *event) {
  if (typedkeys::kindOf(watched, event) != typedkeys::Kind::Press) return false;
  const auto &key = static_cast<const QKeyEvent &>(*event);
  const bool dead = (key.key() >= Qt::Key_Dead_Grave && key.key() <= Qt::Key_Dead_Longsolidusoverlay) ||
                    key.key() == Qt::Key_Multi_key;
  if (!dead && !m_passCompose.composing()) return false;
  // Only where Qt's compose would have taken the key: a widget that takes
  // no input method gets its dead keys as keys, as it always does.
  QObject *focus = QGuiApplication::focusObject();
  QInputMethodQueryEvent query(Qt::ImEnabled);
  if (focus) QCoreApplication::sendEvent(focus, &query);
  if (!focus || !query.value(Qt::ImEnabled).toBool()) {
    m_passCompose.reset();
    return false;
  }
  return composeAtFocus(key);
}

const QWidget *JoinTypeAhead::origin() const {
  if (m_origin && m_origin->isVisible()) return m_origin;
  return m_behind;
}

bool JoinTypeAhead::takes(const QWidget *window) const {
  // A key that reaches no window of the program, or one going away.
  if (!window || !window->isVisible() || !QGuiApplication::focusWindow()) return true;
  return window == origin();
}

void JoinTypeAhead::turnedTo(const QWidget *window, bool click) {
  switch (m_mode) {
    case Mode::None:
      return;
    case Mode::Collect:
      if (window && window == origin()) {
        m_clickedWithin = m_clickedWithin || click;
        return;
      }
      // What was held stays the place's; the keys from here are the window's.
      m_requests.endHold();
      setMode(Mode::None);
      return;
    case Mode::Deliver:
      if (m_line && window == m_line->window()) {
        // Qt counts a window active before the window manager has moved the
        // keyboard: the window asked from takes keys until it goes.
        m_placeActivated = true;
        if (click || !m_origin || !m_origin->isVisible()) setMode(Mode::None);
        return;
      }
      // The place is open: a click, even into the window asked from, is the
      // member at work there again, where the place's window may never get
      // the keyboard (the window manager keeps it on another desktop).
      if (window && window == origin() && !m_placeActivated && !click) return;
      setMode(Mode::None);
      return;
    case Mode::Burst:
      if (click || window != origin()) finishBurst();
      return;
  }
}

std::unique_ptr<QEvent> JoinTypeAhead::composed(const QEvent *event) {
  if (event->type() == QEvent::KeyPress) return m_compose.feed(static_cast<const QKeyEvent &>(*event));
  return std::unique_ptr<QEvent>(event->clone());
}

void JoinTypeAhead::keep(std::vector<std::unique_ptr<QEvent>> &into, const QEvent *event) {
  if (into.size() >= kMostKeys) return;
  if (std::unique_ptr<QEvent> typed = composed(event)) into.push_back(std::move(typed));
}

void JoinTypeAhead::deliver(const QEvent *event) {
  if (!m_line) return;
  const std::unique_ptr<QEvent> typed = composed(event);
  if (!typed) return;
  const Sending sending;
  QCoreApplication::sendEvent(m_line, typed.get());
}

QStringList JoinTypeAhead::typedLines(const std::vector<std::unique_ptr<QEvent>> &keys) {
  // The keys edit a line as the input line would have: a Backspace takes
  // back what it took back there.
  const Sending sending;
  QLineEdit editor;
  QStringList lines;
  const auto endLine = [&] {
    if (!editor.text().isEmpty()) lines << editor.text();
    editor.clear();
  };
  for (const std::unique_ptr<QEvent> &key : keys) {
    if (key->type() == QEvent::KeyPress && isEnter(static_cast<const QKeyEvent &>(*key))) {
      endLine();
      continue;
    }
    if (key->type() != QEvent::KeyPress && key->type() != QEvent::InputMethod) continue;
    std::unique_ptr<QEvent> copy(key->clone());
    QCoreApplication::sendEvent(&editor, copy.get());
  }
  endLine();
  return lines;
}

QString JoinTypeAhead::unsentText(JoinPlace place, const QString &name, Miss why, const QStringList &lines) {
  const QString where =
      (place == JoinPlace::Room ? QStringLiteral("the channel ") : QStringLiteral("the table ")) + name;
  QString lead;
  switch (why) {
    case Miss::Refused:
      lead = QStringLiteral("The server did not let you into %1.");
      break;
    case Miss::LinkLost:
      lead = QStringLiteral("The connection to the server ended before you were in %1.");
      break;
    case Miss::NoAnswer:
      lead = QStringLiteral("The server did not answer your join of %1 in time.");
      break;
    case Miss::CannotOpen:
      lead = QStringLiteral("%1 could not be opened: too many are open.");
      break;
  }
  QString text = lead.arg(where);
  text[0] = text[0].toUpper();
  return text + QStringLiteral(" What you typed for it was not sent:\n\n") + lines.join(u'\n');
}

bool JoinTypeAhead::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::InputMethodQuery && m_composeOff) {
    auto *query = static_cast<QInputMethodQueryEvent *>(event);
    if (query->queries() == Qt::ImEnabled) {
      query->setValue(Qt::ImEnabled, false);
      return true;
    }
  }
  if (g_sending > 0) return false;
  if (m_mode == Mode::None) return composeLate(watched, event);
  if (type == QEvent::MouseButtonPress && event->spontaneous() && watched->isWidgetType()) {
    turnedTo(static_cast<QWidget *>(watched)->window(), true);
    return false;
  }
  if (type == QEvent::WindowActivate && watched->isWidgetType() &&
      static_cast<QWidget *>(watched)->isWindow()) {
    turnedTo(static_cast<QWidget *>(watched), false);
    return false;
  }
  const typedkeys::Kind kind = typedkeys::kindOf(watched, event);
  if (kind == typedkeys::Kind::None) return false;
  const QWidget *window = typedkeys::windowOf(watched);
  // The place's window has the keyboard: its keys are its own, once a dead
  // key typed for it has its letter and its line has the focus (the window
  // may count as active first, and a dead key with no line to compose it
  // would be lost).
  if (m_mode == Mode::Deliver && m_line && window == m_line->window()) {
    // A line gone takes nothing: the key goes where it was typed.
    if (!m_compose.composing() && !m_line->isVisible()) {
      setMode(Mode::None);
      return false;
    }
    // The key that ends it is delivered too: a dead key read while Qt's
    // compose was off comes as a key, which the line would drop.
    if (kind == typedkeys::Kind::Press) deliver(event);
    if (m_line->hasFocus() && !m_compose.composing() && kind == typedkeys::Kind::Press) setMode(Mode::None);
    return true;
  }
  if (!takes(window)) return passOn(kind, event);
  // Clicked into another room's tab, or another line of the window asked
  // from: the keys are for what the member turned to.
  if (m_clickedWithin && m_originFocus && window == m_origin && QApplication::focusWidget() &&
      QApplication::focusWidget() != m_originFocus) {
    turnedTo(nullptr, true);
    return false;
  }
  if (isEscape(event)) {
    // The member closes or leaves what is in front: no more keys for the
    // place, and what was held stays its own. Escape ends a dead key's
    // sequence, as the input method's does.
    if (kind == typedkeys::Kind::Press) {
      forgetDeadKeys();
      turnedTo(nullptr, true);
    }
    return false;
  }
  // A shortcut of the window would act on the key before it is held.
  if (kind == typedkeys::Kind::Override) {
    event->accept();
    return true;
  }
  switch (m_mode) {
    case Mode::Collect:
      if (kind != typedkeys::Kind::Release) keep(m_kept[m_id].keys, event);
      break;
    case Mode::Burst:
      if (kind == typedkeys::Kind::Release) break;
      keep(m_burst.keys, event);
      if (m_sinceMiss.elapsed() >= Clock::interval(kMostMissMs))
        finishBurst();
      else
        m_pause.start(Clock::interval(kPauseMs));
      break;
    case Mode::Deliver:
      deliver(event);
      break;
    case Mode::None:
      return false;
  }
  return true;
}
