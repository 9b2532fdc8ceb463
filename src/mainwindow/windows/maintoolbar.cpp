/*
 * Draws the toolbar's pictures in code and runs its four buttons and two drop-down menus. Buttons
 * are addressed by position from 1, and the lookup in button() gives null outside 1 to 4, which
 * the setters and getters turn into no action or an empty result. A click is only reported,
 * through buttonClicked; the pressed look changes when setButtonValue is called. Choices from
 * either drop-down arrive through the one signal itemClicked.
 */
#include "mainwindow/windows/maintoolbar.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The order is the picture numbering that pictureKey() uses, so moving an entry changes which
// number means which picture.
const char *const kKeys[] = {"mailfull", "mailempty", "away", "active", "channels", "buddy"};

// The half-pixel coordinates centre the one-pixel pen on whole pixels, which keeps the straight
// edges sharp under antialiasing. The pen and brush stay set for the caller.
void drawEnvelope(QPainter &p, const QColor &paper) {
  p.setPen(QPen(QColor(70, 70, 90), 1));
  p.setBrush(paper);
  p.drawRect(QRectF(1.5, 3.5, 13, 9));
  p.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
}

// An unknown key matches no branch and gives a fully transparent picture.
QPixmap draw(const QString &key) {
  QPixmap pixmap(16, 16);
  // A new pixmap's contents are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (key == QLatin1String("mailfull")) {
    drawEnvelope(p, QColor(255, 236, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QRectF(10, 0, 6, 6));
  } else if (key == QLatin1String("mailempty")) {
    drawEnvelope(p, Qt::white);
  } else if (key == QLatin1String("away")) {
    p.setPen(QPen(QColor(150, 90, 0), 1));
    p.setBrush(QColor(255, 190, 60));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(90, 50, 0), 1.5));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
  } else if (key == QLatin1String("active")) {
    p.setPen(QPen(QColor(0, 100, 0), 1));
    p.setBrush(QColor(60, 190, 70));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 1.8));
    p.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5}}));
  } else if (key == QLatin1String("channels")) {
    p.setPen(QPen(QColor(40, 70, 140), 1));
    p.setBrush(QColor(140, 180, 240));
    p.drawRoundedRect(QRectF(0.5, 1.5, 10, 7), 2, 2);
    // Drawn second, so this bubble covers the first where they overlap, from 5.5 to 10.5 across
    // and 6.5 to 8.5 down.
    p.setBrush(QColor(200, 220, 255));
    p.drawRoundedRect(QRectF(5.5, 6.5, 10, 7), 2, 2);
  } else if (key == QLatin1String("buddy")) {
    p.setPen(QPen(QColor(30, 90, 30), 1));
    p.setBrush(QColor(90, 170, 90));
    p.drawEllipse(QRectF(5, 1, 6, 6));
    QPainterPath body;
    body.moveTo(2, 15.5);
    // Shoulders: with both control points at height 8 the curve peaks at 0.25 * 15.5 + 0.75 * 8 =
    // 9.875, below the head, which ends at 7.
    body.cubicTo(2, 8, 14, 8, 14, 15.5);
    body.closeSubpath();
    p.drawPath(body);
  }
  return pixmap;
}

}  // namespace

MainToolbar::MainToolbar(QWidget *parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("Toolbar1"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(16, 16));
  setToolButtonStyle(Qt::ToolButtonIconOnly);

  // The menus come before the buttons because makeButton attaches them.
  m_mailMenu = new QMenu(this);
  m_mailMenu->setObjectName(QStringLiteral("mailDropDown"));
  addItem(m_mailMenu, QStringLiteral("red"), QStringLiteral("Read Messages: (0)"));
  addItem(m_mailMenu, QString(), QStringLiteral("-"));
  addItem(m_mailMenu, QStringLiteral("nwm"), QStringLiteral("Write New Message"));
  m_awayMenu = new QMenu(this);
  m_awayMenu->setObjectName(QStringLiteral("awayDropDown"));
  addItem(m_awayMenu, QString(), QStringLiteral("New Away Message.."));

  makeButton(1, QStringLiteral("mailempty"), QStringLiteral("Message Center.."), m_mailMenu, false)
      ->setObjectName(QStringLiteral("mailButton"));
  makeButton(2, QStringLiteral("buddy"), QStringLiteral("Edit/Setup Buddylist.."), nullptr, true)
      ->setObjectName(QStringLiteral("buddyButton"));
  makeButton(3, QStringLiteral("channels"), QStringLiteral("Find a Channel.."), nullptr, true)
      ->setObjectName(QStringLiteral("channelsButton"));
  makeButton(4, QStringLiteral("active"), QStringLiteral("Away Message.."), m_awayMenu, false)
      ->setObjectName(QStringLiteral("awayButton"));
  connect(m_mailMenu, &QMenu::triggered, this, &MainToolbar::itemClicked);
  connect(m_awayMenu, &QMenu::triggered, this, &MainToolbar::itemClicked);
}

QIcon MainToolbar::picture(const QString &key) {
  return QIcon(draw(key));
}

QString MainToolbar::pictureKey(int index) {
  // Numbers start at 1, so 3 gives kKeys[2], "away"; a number outside 1 to 6 gives an empty text.
  return index >= 1 && index <= 6 ? QLatin1String(kKeys[index - 1]) : QString();
}

QToolButton *MainToolbar::makeButton(int position, const QString &picture, const QString &tip, QMenu *menu,
                                     bool pressable) {
  auto *button = new QToolButton(this);
  button->setAutoRaise(true);
  button->setToolTip(tip);
  button->setCheckable(pressable);
  if (menu) {
    button->setMenu(menu);
    // The button's main part still reports a click; only its arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  // Stored before the picture is set, because setButtonPicture finds the button through this
  // array. The position must be 1 to 4.
  m_buttons[position - 1] = button;
  setButtonPicture(position, picture);
  addWidget(button);
  // The pressed state belongs to the windows, not to the click itself.
  connect(button, &QToolButton::clicked, this, [this, position, button] {
    // Qt has already flipped a checkable button when clicked() arrives, so flipping it again
    // restores the state from before the click. Listeners of buttonClicked therefore see the old
    // value.
    if (button->isCheckable()) button->setChecked(!button->isChecked());
    Q_EMIT buttonClicked(position);
  });
  return button;
}

QToolButton *MainToolbar::button(int position) const {
  return position >= 1 && position <= 4 ? m_buttons[position - 1] : nullptr;
}

void MainToolbar::setButtonPicture(int position, const QString &key) {
  QToolButton *b = button(position);
  if (!b) return;
  b->setIcon(picture(key));
  // An icon cannot tell which key it was made from, so the key is kept beside it for
  // buttonPicture().
  b->setProperty("picture", key);
}

QString MainToolbar::buttonPicture(int position) const {
  QToolButton *b = button(position);
  return b ? b->property("picture").toString() : QString();
}

void MainToolbar::setButtonValue(int position, int value) {
  // Any value other than 1 releases the button. Buttons 1 and 4 are not checkable, so setChecked
  // has no effect on them and their value stays 0.
  if (QToolButton *b = button(position)) b->setChecked(value == 1);
}

int MainToolbar::buttonValue(int position) const {
  QToolButton *b = button(position);
  return b && b->isChecked() ? 1 : 0;
}

// Only appends; what the menu already holds stays in place.
QAction *MainToolbar::addItem(QMenu *menu, const QString &key, const QString &text) {
  QAction *item = text == QLatin1String("-") ? menu->addSeparator() : menu->addAction(text);
  item->setObjectName(key);
  return item;
}
