#include "connection/dialogskin.h"

#include "foundation/chatsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace skin {
namespace {

// The system colours the scheme can name, by their number.
QPalette::ColorRole systemRole(int index) {
  switch (index) {
    case 5:
      return QPalette::Base;  // window background
    case 7:
      return QPalette::WindowText;  // menu text
    case 8:
      return QPalette::Text;  // window text
    case 13:
      return QPalette::Highlight;
    case 14:
      return QPalette::HighlightedText;
    case 15:
      return QPalette::Button;  // button face
    case 16:
      return QPalette::Dark;  // button shadow
    case 18:
      return QPalette::ButtonText;
    case 20:
      return QPalette::Light;  // button highlight
    default:
      return QPalette::Window;
  }
}

bool isInput(const QWidget *widget) {
  return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget);
}

}  // namespace

QColor toColor(qint32 value) {
  const auto bits = static_cast<quint32>(value);
  if (bits & 0x80000000u) return QApplication::palette().color(systemRole(static_cast<int>(bits & 0xFF)));
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

ColorScheme schemeOf(const ChatSettings *settings) {
  return settings ? settings->colors : ColorScheme{};
}

void setBack(QWidget *widget, qint32 colour) {
  QPalette p = widget->palette();
  const QColor c = toColor(colour);
  p.setColor(isInput(widget) ? QPalette::Base : QPalette::Window, c);
  if (qobject_cast<QComboBox *>(widget)) p.setColor(QPalette::Button, c);
  widget->setPalette(p);
  widget->setAutoFillBackground(true);
}

void setFore(QWidget *widget, qint32 colour) {
  QPalette p = widget->palette();
  const QColor c = toColor(colour);
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::ButtonText, c);
  widget->setPalette(p);
}

void applyTransparency(QWidget *window, const ChatSettings *settings) {
  if (!settings || settings->Trans != 1) return;
  window->setWindowOpacity(qBound(0, settings->Translevel * 10, 255) / 255.0);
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
  auto *label = new QLabel(heading, strip);
  label->setObjectName(QStringLiteral("Label7"));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  row->addWidget(label, 1);
  return strip;
}

}  // namespace skin
