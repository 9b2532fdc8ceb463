/*
 * Shows a grid of smileys in a small tool window that is kept and moved to whoever needs it.
 * SetSmileTarget() stores the aim and shows the window. The cells report hovering and clicks
 * through eventFilter(), which reads the cell number from a property. A click turns that number
 * into a code and hands it with the stored aim to the owners service, to be sent or inserted. The
 * window hides after most clicks, when it loses activation and when it is closed.
 */
#include "rooms/windows/chatsmile.h"

#include "foundation/chatsettings.h"
#include "foundation/twips.h"
#include "foundation/utilities.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "rooms/windows/roompictures.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

int px(int twips) {
  return twips::toPixels(twips);
}

// Converts width and height on their own and not from the corners, so cells of equal twips size
// get equal pixel sizes wherever they stand.
QRect pixels(const QRect &twipsRect) {
  return {px(twipsRect.left()), px(twipsRect.top()), px(twipsRect.width()), px(twipsRect.height())};
}

}  // namespace

ChatSmile::ChatSmile(Services services, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_s(std::move(services)) {
  setObjectName(QStringLiteral("ChatSmile"));
  setWindowTitle(QStringLiteral("Chat Smileys...."));
  setFixedSize(px(6135), px(4125));

  QFont bold(QStringLiteral("Verdana"));
  bold.setBold(true);
  bold.setPointSize(7);
  // The three labels share one top and height and adjoin: 45 + 1935 = 1980, 1980 + 1890 = 3870,
  // and 3870 + 2220 = 6090. That leaves 45 twips at the right of the 6135 wide window, as at the
  // left.
  auto makeLabel = [&](const char *name, const QString &text, int left, int width, Qt::Alignment align) {
    auto *l = plainLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setFont(bold);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setAutoFillBackground(true);
    l->setGeometry(px(left), px(45), px(width), px(225));
    return l;
  };
  m_left = makeLabel("Label1", QStringLiteral(" Left click to send."), 45, 1935, Qt::AlignLeft);
  m_code = makeLabel("Label3", smileygrid::kNoCode, 1980, 1890, Qt::AlignHCenter);
  m_right = makeLabel("Label2", QStringLiteral("Right click to insert. "), 3870, 2220, Qt::AlignRight);

  // Cell 0 is the close button and the numbers after it are the smileys. Cells are appended in
  // order, so the place in m_cells equals the cell number, which CellHovered() relies on.
  for (int n = 0; n <= smileygrid::kLastCode; ++n) {
    auto *cell = new QLabel(this);
    cell->setObjectName(QStringLiteral("Picture1_%1").arg(n));
    cell->setAlignment(Qt::AlignCenter);
    cell->setGeometry(pixels(smileygrid::cellRect(n)));
    // Without tracking, a label gets mouse moves only while a button is held.
    cell->setMouseTracking(true);
    cell->setCursor(Qt::PointingHandCursor);
    cell->setAutoFillBackground(true);
    cell->setProperty("cell", n);
    cell->installEventFilter(this);
    if (n == 0) {
      cell->setPixmap(roompictures::close().pixmap(16, 16));
      cell->setToolTip(QStringLiteral("Close"));
    } else if (m_s.picture) {
      cell->setPixmap(m_s.picture(n));
    }
    m_cells.append(cell);
  }
  DoSkin();
}

// Must be called for each use, since clicks act on the aim stored here. After an aim at room "A",
// a Private aim changes the owner but keeps "A" as the target.
void ChatSmile::SetSmileTarget(const SmileyAim &aim, const QPoint &at) {
  const QString keptTarget = m_aim.target;
  m_aim = aim;
  // A conversation names no target: the last one stays.
  if (aim.owner == SmileyAim::Owner::Private) m_aim.target = keptTarget;
  move(at);
  // A version code that is not a number converts to 0 and so gets no transparency.
  if (GetWindowsVersionCode().toInt() >= 250) SetTransparency(this, true, kOpacity);
  show();
  raise();
  activateWindow();
  setFocus();
}

// Moves arrive many times within one cell, so a repeat returns early. Otherwise one pass boxes the
// new cell and unboxes the rest.
void ChatSmile::CellHovered(int cell) {
  if (cell == m_hovered) return;
  m_hovered = cell;
  for (int n = 0; n < m_cells.size(); ++n) {
    QLabel *c = m_cells.at(n);
    c->setFrameShape(n == cell ? QFrame::Box : QFrame::NoFrame);
  }
  m_code->setText(smileygrid::hoverText(cell));
}

QString ChatSmile::hoverText() const {
  return m_code->text();
}

// The left button sends and any other button inserts. A cell without a code does nothing and
// leaves the picker open. After a failed attempt the picker still hides, unless the aim is a
// table.
void ChatSmile::CellReleased(int cell, Qt::MouseButton button) {
  if (cell == 0) {
    hide();
    return;
  }
  const QString code = smileygrid::code(cell);
  if (code.isEmpty() || !m_s.owners) return;
  const bool done =
      button == Qt::LeftButton ? m_s.owners->SendSmiley(m_aim, code) : m_s.owners->InsertSmiley(m_aim, code);
  // A table whose window has gone leaves the picker where it is.
  if (done || m_aim.owner != SmileyAim::Owner::Table) hide();
}

void ChatSmile::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_s.settings);
  Skin::setBack(this, c.FrameColor);
  for (QLabel *l : {m_left, m_right, m_code}) {
    Skin::setBack(l, c.TitleBarColor);
    Skin::setFore(l, c.TitleTextColor);
  }
  for (QLabel *cell : std::as_const(m_cells)) Skin::setBack(cell, c.FrameColor);
}

bool ChatSmile::eventFilter(QObject *watched, QEvent *event) {
  const QVariant cell = watched->property("cell");
  if (cell.isValid()) {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::Enter:
        CellHovered(cell.toInt());
        // Hover events continue to the label, while a release is consumed below.
        break;
      case QEvent::MouseButtonRelease: {
        // The cell the button went down on takes its release.
        CellReleased(cell.toInt(), static_cast<QMouseEvent *>(event)->button());
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ChatSmile::changeEvent(QEvent *event) {
  // The base class runs first, so the activation state is settled before it is tested. The
  // visibility test avoids hiding a picker that is already hidden.
  QWidget::changeEvent(event);
  // Clicking back into the owner window puts the picker away.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
}

void ChatSmile::closeEvent(QCloseEvent *event) {
  // The picker lives for the whole run: a close only hides it.
  event->ignore();
  hide();
}
