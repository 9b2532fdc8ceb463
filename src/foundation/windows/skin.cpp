/*
 * Turns a colour scheme into palette changes on widgets, and builds the title strip and frame that
 * small dialogs share. apply picks scheme values by role and hands them to setBack and setFore,
 * which convert them with ThemeColor and write them into the widget's own palette.
 * DialogFrame::build creates and names its widgets without colouring them; DialogFrame::DoSkin
 * does that, finding the heading label again by its object name. Both ways of colouring replace
 * palette entries and add no widgets, so they can run again with another scheme.
 */
#include "foundation/windows/skin.h"

#include "foundation/chatsettings.h"
#include "foundation/windows/plaintext.h"
#include "foundation/windows/themecolor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace Skin {

namespace {

// Views, editors and combo boxes paint their contents with Base and Text;
// plain widgets paint with Window and WindowText.
bool paintsOnBase(const QWidget *w) {
  return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QLineEdit *>(w) ||
         qobject_cast<const QComboBox *>(w);
}

// Disabled controls keep the style's own look, so they still read as disabled.
void setRole(QPalette &palette, QPalette::ColorRole role, const QColor &colour) {
  palette.setColor(QPalette::Active, role, colour);
  palette.setColor(QPalette::Inactive, role, colour);
}

}  // namespace

void setBack(QWidget *widget, qint32 value) {
  // DialogFrame::DoSkin relies on this check: a pointer in a frame that was never built is null.
  if (!widget) return;
  QPalette palette = widget->palette();
  const QColor colour = ThemeColor(value);
  if (paintsOnBase(widget)) {
    setRole(palette, QPalette::Base, colour);
    // The viewport, a separate child widget, paints the contents of a scroll area, so the colour
    // goes into its palette as well.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
      QPalette inner = area->viewport()->palette();
      setRole(inner, QPalette::Base, colour);
      area->viewport()->setPalette(inner);
    }
  } else {
    // Buttons and check boxes fill with Button, other widgets with Window.
    setRole(palette, QPalette::Window, colour);
    setRole(palette, widget->backgroundRole(), colour);
    // A child widget normally lets its parent's background show through; without this the new
    // colour would not be seen on a plain widget.
    widget->setAutoFillBackground(true);
  }
  widget->setPalette(palette);
}

void meter(QProgressBar *bar) {
  // The style sheet names palette roles instead of fixed colours, so the meter takes its look from
  // the palette in force.
  bar->setTextVisible(false);
  bar->setStyleSheet(
      QStringLiteral("QProgressBar { border: 1px solid palette(shadow); background: palette(mid); }"
                     "QProgressBar::chunk { background: palette(highlight); }"));
}

void setFore(QWidget *widget, qint32 value) {
  if (!widget) return;
  QPalette palette = widget->palette();
  const QColor colour = ThemeColor(value);
  // Labels draw with WindowText, editors and views with Text, and buttons with ButtonText; setting
  // all three spares a check of the widget's type.
  setRole(palette, QPalette::WindowText, colour);
  setRole(palette, QPalette::Text, colour);
  setRole(palette, QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

void apply(QWidget *widget, Role role, const ColorScheme &s) {
  switch (role) {
    case Role::TitleBar:
      setBack(widget, s.TitleBarColor);
      break;
    case Role::TitleText:
      setFore(widget, s.TitleTextColor);
      break;
    case Role::Frame:
      setBack(widget, s.FrameColor);
      break;
    case Role::Panel:
      setBack(widget, s.PanelColor);
      break;
    case Role::BodyLabel:
      setFore(widget, s.BodyTextColor);
      break;
    case Role::CheckBox:
      // setFore and setBack each start from the widget's current palette and change different
      // roles, so the second call keeps what the first one set.
      setFore(widget, s.BodyTextColor);
      setBack(widget, s.FrameColor);
      break;
    case Role::Input:
      setBack(widget, s.InputBackColor);
      setFore(widget, s.InputTextColor);
      break;
    case Role::DataView:
      setBack(widget, s.ChatBackColor);
      setFore(widget, s.BodyTextColor);
      break;
    case Role::ChatView:
      setBack(widget, s.ChatBackColor);
      break;
  }
}

ColorScheme schemeOf(const ChatSettings *settings) {
  return settings ? settings->colors : ColorScheme{};
}

QWidget *titleStrip(QWidget *parent, const QString &stripName, const QString &heading) {
  auto *strip = new QWidget(parent);
  strip->setObjectName(stripName);
  auto *row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 4, 6, 4);
  auto *icon = new QLabel(strip);
  icon->setObjectName(QStringLiteral("Image1"));
  const QIcon appIcon = QApplication::windowIcon();
  if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(16, 16));
  row->addWidget(icon);
  auto *label = plainLabel(heading, strip);
  label->setObjectName(QStringLiteral("Label7"));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  row->addWidget(label, 1);
  return strip;
}

DialogFrame DialogFrame::build(QWidget *window, const QString &heading, const char *stripName,
                               const char *frameName, const char *panelName) {
  DialogFrame f;
  auto *outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  f.titleStrip = Skin::titleStrip(window, QLatin1String(stripName), heading);
  outer->addWidget(f.titleStrip);
  f.frame = new QWidget(window);
  f.frame->setObjectName(QLatin1String(frameName));
  auto *frameLayout = new QVBoxLayout(f.frame);
  frameLayout->setContentsMargins(3, 3, 3, 3);
  f.panel = new QWidget(f.frame);
  f.panel->setObjectName(QLatin1String(panelName));
  frameLayout->addWidget(f.panel);
  // The frame takes all the height below the strip. The 3-pixel margins of its layout leave its
  // colour visible as a border around the panel.
  outer->addWidget(f.frame, 1);
  return f;
}

void DialogFrame::DoSkin(const ColorScheme &c) const {
  setBack(titleStrip, c.TitleBarColor);
  // titleStrip is checked here because findChild is called on it; the pointers passed to setBack
  // and setFore may be null.
  if (titleStrip) setFore(titleStrip->findChild<QLabel *>(QStringLiteral("Label7")), c.TitleTextColor);
  setBack(frame, c.FrameColor);
  setBack(panel, c.PanelColor);
}

}  // namespace Skin
