#include "foundation/windows/notices.h"

#include "foundation/cp1252.h"
#include "foundation/windows/overtheprogram.h"
#include "foundation/windows/plaintext.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr int kLongestWord = 80;
// Room for a window manager's frame around a box: its title bar and edges.
constexpr int kFrameHeight = 40;
// Beside its title a window manager's frame draws an icon and up to three
// buttons.
constexpr int kTitleButtons = 120;
// Between two boxes placed apart.
constexpr int kBoxGap = 12;

}  // namespace

// A frame cuts a title wider than its window: a box or prompt is at least
// as wide as its title needs, in the bold face title bars use, within its
// screen.
int TitleWidth(const QWidget *window, const QString &title) {
  QFont font = window->font();
  font.setBold(true);
  const int need = QFontMetrics(font).horizontalAdvance(title) + kTitleButtons;
  const QScreen *screen = window->screen();
  return screen ? qMin(need, screen->availableGeometry().width() * 3 / 4) : need;
}

namespace {

int titleWidth(const QWidget *window) {
  return TitleWidth(window, window->windowTitle());
}

void widenToTitle(QMessageBox *box) {
  auto *grid = qobject_cast<QGridLayout *>(box->layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(titleWidth(box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// A prompt that may refuse OK and stay open.
class Prompt : public QInputDialog {
 public:
  Prompt(QWidget *parent, std::function<bool(const QString &)> accepts)
      : QInputDialog(parent), m_accepts(std::move(accepts)) {}

  void done(int result) override {
    if (result == QDialog::Accepted && m_accepts && !m_accepts(textValue())) return;
    // A focused window that goes away leaves the keyboard with no window
    // until the window manager hands it on, and the keys typed meanwhile are
    // lost: the window behind, whose transient the prompt is, takes the
    // keyboard first, at once.
    QWidget *behind = parentWidget() ? parentWidget()->window() : nullptr;
    if (behind && behind->isVisible() && isActiveWindow()) behind->activateWindow();
    QInputDialog::done(result);
  }

 private:
  std::function<bool(const QString &)> m_accepts;
};

}  // namespace

QString BoundedText(const QString &text) {
  const QString cut = text.size() > kMaxBoxText ? text.left(kMaxBoxText) + QStringLiteral(" ...") : text;
  QString out;
  out.reserve(cut.size() + cut.size() / kLongestWord);
  int run = 0;
  for (QChar c : cut) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > kLongestWord) {
      out += QChar(0x200B);
      run = 1;
    }
    out += c;
  }
  return out;
}

namespace {

// A message box never taller than its screen, frame and all: Qt makes a box
// as tall as its text, so a text that would pass the screen's foot is cut
// where it ends, with " ..." after it, as a long text past the bound is.
// The whole text stays in its details, which scroll: a box may hold what
// the member typed.
class ScreenBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent *event) override {
    QMessageBox::showEvent(event);  // the box takes its text's size
    fitScreen();
  }

 private:
  void fitScreen() {
    const QScreen *screen = this->screen();
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!screen || !label) return;
    const int room = screen->availableGeometry().height() - kFrameHeight - (height() - label->height());
    const int width = label->width();
    if (label->heightForWidth(width) <= room) return;
    const QString whole = text();
    // Unbroken: the details wrap it, and what is copied from them is the text.
    setDetailedText(QString(whole).remove(QChar(0x200B)));
    // Room for them once shown, below the text.
    int details = 0;
    if (const auto *edit = findChild<QTextEdit *>(); edit && edit->parentWidget() != this)
      details =
          edit->parentWidget()->sizeHint().height() + style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    const int textRoom = room - details;
    const auto cut = [&](qsizetype length) { return whole.left(length) + QStringLiteral(" ..."); };
    // The longest start of the text that fits.
    qsizetype fits = 0;
    qsizetype over = whole.size();
    while (over - fits > 1) {
      const qsizetype middle = (fits + over) / 2;
      label->setText(cut(middle));
      (label->heightForWidth(width) <= textRoom ? fits : over) = middle;
    }
    setText(cut(fits));
    // The box takes its new size before it is drawn.
    QEvent relayout(QEvent::LayoutRequest);
    QMessageBox::event(&relayout);
  }
};

// A box that goes when closed, its title and text bounded and its text plain.
QMessageBox *newBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons, QWidget *parent) {
  auto *box = new ScreenBox(icon, title.left(kMaxBoxText), QString(), buttons, parent);
  setPlainBoxText(box, BoundedText(text));
  widenToTitle(box);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

}  // namespace

QMessageBox *OpenBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons, QWidget *parent) {
  QMessageBox *box = newBox(icon, title, text, buttons, parent);
  box->open();
  return box;
}

void WhenBoxCloses(QMessageBox *box, QObject *receiver,
                   std::function<void(QMessageBox::StandardButton)> then) {
  QObject::connect(box, &QMessageBox::finished, receiver, [box, then = std::move(then)] {
    then(static_cast<QMessageBox::StandardButton>(box->result()));
  });
}

QInputDialog *NewPrompt(const QString &title, const QString &label, QWidget *parent,
                        std::function<bool(const QString &)> accepts) {
  auto *prompt = new Prompt(parent, std::move(accepts));
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  prompt->setWindowTitle(title);
  setPlainPrompt(prompt, label);
  // The prompt lays itself out only when shown; its label sets the width.
  const int width = titleWidth(prompt) - 2 * prompt->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  for (QLabel *text : prompt->findChildren<QLabel *>()) text->setMinimumWidth(width);
  return prompt;
}

QString UnsendableText(const QString &field, char32_t character) {
  return QStringLiteral(
             "The %1 cannot contain the character \u201C%2\u201D: only Western European "
             "letters and symbols can be sent. Please remove it and try again.")
      .arg(field, QString::fromUcs4(&character, 1));
}

QString UnsendableSecretText(const QString &field, qsizetype position) {
  return QStringLiteral(
             "The %1 cannot contain its character at position %2: only Western European "
             "letters and symbols can be sent. Please change it and try again.")
      .arg(field)
      .arg(position);
}

bool CheckWireText(const QString &field, const QString &text, QWidget *parent, FieldKind kind) {
  const std::optional<cp1252::Unsendable> bad = cp1252::findUnsendable(text);
  if (!bad) return true;
  OpenBox(QMessageBox::Warning, QStringLiteral("Character not allowed"),
          kind == FieldKind::Secret ? UnsendableSecretText(field, bad->position)
                                    : UnsendableText(field, bad->character),
          QMessageBox::Ok, parent);
  return false;
}

bool CheckWireTexts(std::initializer_list<WireField> fields, QWidget *parent) {
  for (const WireField &f : fields)
    if (!CheckWireText(f.field, f.text, parent, f.kind)) return false;
  return true;
}

QMessageBox *ShowQuietBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons, QWidget *parent) {
  QMessageBox *box = newBox(icon, title, text, buttons, parent);
  MakeQuiet(box);
  box->setWindowModality(Qt::NonModal);
  box->show();
  KeepInSight(box);
  return box;
}

namespace {

// A box or a prompt: a small window the member reads or answers.
bool boxOrPrompt(const QWidget *window) {
  return window->windowType() == Qt::Dialog;
}

// The frame Qt knows around the window: none before the window manager's
// (a frame measured while it was being made is no frame).
bool framed(const QWidget *window) {
  const QRect frame = window->frameGeometry(), inside = window->geometry();
  return frame != inside && frame.contains(inside);
}

// What the window manager's frame adds around a window of the program
// (the first framed one but `besides`).
QMargins frameMargins(const QWidget *besides) {
  for (const QWidget *window : QApplication::topLevelWidgets()) {
    if (window == besides || !window->isVisible() || !framed(window)) continue;
    const QRect frame = window->frameGeometry(), inside = window->geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
  }
  return {};
}

bool clearOf(const QRect &place, const QList<QRect> &boxes) {
  return std::none_of(boxes.begin(), boxes.end(), [&](const QRect &box) { return box.intersects(place); });
}

}  // namespace

QRect FrameOf(const QWidget *window) {
  QRect frame =
      framed(window) ? window->frameGeometry() : window->geometry().marginsAdded(frameMargins(window));
  // A window manager framing a box late passes it through sizes outside the
  // box's own bounds (640x480 for a fixed-size box); the box takes its own
  // size again at its next step.
  const QSize size = window->size();
  frame.setSize(frame.size() +
                (size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize()) - size));
  return frame;
}

namespace {

// The frames of the boxes and prompts shown that `counts`.
QList<QRect> boxesWhere(const std::function<bool(const QWidget *)> &counts) {
  QList<QRect> shown;
  for (const QWidget *window : QApplication::topLevelWidgets())
    if (window->isVisible() && boxOrPrompt(window) && counts(window)) shown.append(FrameOf(window));
  return shown;
}

}  // namespace

QList<QRect> BoxesShown(const QWidget *besides) {
  return boxesWhere([besides](const QWidget *window) { return window != besides; });
}

namespace {

// The boxes kept in sight, the one the member turned to last at the end: a
// window of the program that shows or is turned to comes up under them. A
// box or prompt does not: it may have the keyboard, and a key pressed in it
// acts where the member sees it; the boxes move off it instead.
class InSight : public QObject {
 public:
  static InSight &instance() {
    static QPointer<InSight> one;
    if (!one) one = new InSight(qApp);
    return *one;
  }

  void keep(QWidget *box) {
    lastTurnedTo(box);
    placeClear(box);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowActivate && type != QEvent::Move &&
         type != QEvent::Resize) ||
        !watched->isWidgetType())
      return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow()) return false;
    if (m_boxes.contains(window)) {
      if (type == QEvent::WindowActivate) {
        // Where the member puts it or lets it be, it stays.
        if (!m_theMembers.contains(window)) m_theMembers.append(window);
        lastTurnedTo(window);
      } else if ((type == QEvent::Move || type == QEvent::Resize) && event->spontaneous() &&
                 !m_theMembers.contains(window)) {
        // Where the window manager put it, at the size it took; one the
        // member drags goes where the member takes it.
        clearSoon();
      }
      return false;
    }
    if (boxOrPrompt(window)) {
      // Also where the window manager puts it once framed.
      if (type != QEvent::WindowActivate && window->isVisible()) clearSoon();
    } else if (window->windowType() == Qt::Window &&
               (type == QEvent::Show || type == QEvent::WindowActivate)) {
      raiseSoon();
    }
    return false;
  }

 private:
  explicit InSight(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

  void lastTurnedTo(QWidget *box) {
    m_boxes.removeAll(box);
    m_boxes.append(box);
  }
  // Once the window manager has the window, above it, in order.
  void raiseSoon() {
    once(m_raising, [this] {
      for (QWidget *box : std::as_const(m_boxes))
        if (box->isVisible()) box->raise();
    });
  }
  // The boxes move off the boxes before them and off a prompt, the earliest
  // first, so each is placed against where those before it stand.
  void clearSoon() {
    once(m_clearing, [this] {
      for (const QPointer<QWidget> &box : QList<QPointer<QWidget>>(m_boxes))
        if (box && box->isVisible()) placeClear(box);
    });
  }
  // `act` after the events at hand, once however often asked meanwhile.
  void once(bool &asked, std::function<void()> act) {
    if (asked || m_boxes.isEmpty()) return;
    asked = true;
    QMetaObject::invokeMethod(
        this,
        [this, &asked, act = std::move(act)] {
          asked = false;
          m_boxes.removeAll(nullptr);
          m_theMembers.removeAll(nullptr);
          act();
        },
        Qt::QueuedConnection);
  }

  // A box that came up over another box or a prompt moves off it: below
  // it, above, beside it; so each is read and a key pressed in one acts
  // where the member sees it. A box stays where it was when a later one
  // came over it, and one the member turned to moves off a prompt alone.
  void placeClear(QWidget *box) {
    const bool members = m_theMembers.contains(box);
    const qsizetype order = m_boxes.indexOf(box);
    const QList<QRect> others = boxesWhere([&](const QWidget *window) {
      if (window == box) return false;
      const qsizetype kept = m_boxes.indexOf(const_cast<QWidget *>(window));
      // A prompt, or a box that has the keyboard.
      if (kept < 0) return true;
      return !members && kept < order;
    });
    if (others.isEmpty()) return;
    const QRect place = FrameOf(box);
    if (clearOf(place, others)) return;
    // Unframed, the box is moved by its inside, which its frame will hang from.
    const QPoint inFrame = box->geometry().topLeft() - place.topLeft();
    const QScreen *screen = box->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const auto onScreen = [&](QRect moved) {
      if (area.isValid()) {
        moved.moveLeft(qBound(area.left(), moved.left(), area.right() - moved.width() + 1));
        moved.moveTop(qBound(area.top(), moved.top(), area.bottom() - moved.height() + 1));
      }
      return moved;
    };
    const auto moveTo = [&](const QRect &moved) {
      if (framed(box))
        box->move(moved.topLeft());
      else  // where its inside goes, whatever frame Qt thinks it has
        box->setGeometry(QRect(moved.topLeft() + inFrame, box->size()));
    };
    for (const QRect &other : others) {
      // A gap between them: a frame just made may stand a few pixels off
      // the one it was thought to have.
      const QPoint corners[] = {{place.left(), other.bottom() + kBoxGap},
                                {place.left(), other.top() - place.height() - kBoxGap + 1},
                                {other.right() + kBoxGap, place.top()},
                                {other.left() - place.width() - kBoxGap + 1, place.top()}};
      for (const QPoint &corner : corners) {
        const QRect moved = onScreen(QRect(corner, place.size()));
        if (clearOf(moved, others)) return moveTo(moved);
      }
    }
    // Beside one box and below another, or in a corner of the screen; and
    // where no place is clear of them all, one that hides no other box's
    // title bar, so each can still be found and brought up: the nearest.
    const int titleBar = inFrame.y() > 0 ? inFrame.y() : kBoxGap * 2;
    QList<int> xs{place.left()}, ys{place.top()};
    if (area.isValid()) {
      xs << area.left() << area.right() - place.width() + 1;
      ys << area.top() << area.bottom() - place.height() + 1;
    }
    QList<QRect> titles;
    for (const QRect &other : others) {
      xs << other.right() + kBoxGap << other.left() - place.width() - kBoxGap + 1 << other.left() + titleBar;
      ys << other.bottom() + kBoxGap << other.top() - place.height() - kBoxGap + 1
         << other.top() + titleBar + kBoxGap;
      titles << QRect(other.left(), other.top(), other.width(), titleBar + kBoxGap);
    }
    const QList<QRect> *const passes[] = {&others, &titles};
    for (const QList<QRect> *avoid : passes) {
      std::optional<QRect> nearest;
      for (const int x : xs) {
        for (const int y : ys) {
          const QRect moved = onScreen(QRect(QPoint(x, y), place.size()));
          if (!clearOf(moved, *avoid)) continue;
          if (!nearest || (moved.topLeft() - place.topLeft()).manhattanLength() <
                              (nearest->topLeft() - place.topLeft()).manhattanLength())
            nearest = moved;
        }
      }
      if (nearest) return moveTo(*nearest);
    }
  }

  QList<QPointer<QWidget>> m_boxes;
  // The boxes the member turned to.
  QList<QPointer<QWidget>> m_theMembers;
  bool m_raising = false;
  bool m_clearing = false;
};

}  // namespace

void KeepInSight(QWidget *box) {
  if (!box || !qApp) return;
  KeepOverTheProgram(box);
  InSight::instance().keep(box);
}

void MakeQuiet(QWidget *window) {
  window->setAttribute(Qt::WA_ShowWithoutActivating);
}

namespace {
// What the platform reads at each show; the attribute reaches it only when
// the native window is made.
constexpr const char *kShowWithoutActivating = "_q_showWithoutActivating";
}  // namespace

void ShowWithoutKeyboard(QWidget *window) {
  if (window->isVisible()) return;
  const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  if (QWindow *native = window->windowHandle()) native->setProperty(kShowWithoutActivating, true);
  window->show();
  window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  if (QWindow *native = window->windowHandle()) native->setProperty(kShowWithoutActivating, quiet);
}
