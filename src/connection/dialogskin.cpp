/*
 * Helpers that account windows share for theme, translucency and title strip. They keep no state,
 * and the settings pointer may be null: then the scheme is a default one and transparency is left
 * alone.
 */
#include "connection/dialogskin.h"

#include "foundation/chatsettings.h"
#include "foundation/transparency.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace skin {

ColorScheme schemeOf(const ChatSettings *settings) {
  return settings ? settings->colors : ColorScheme{};
}

void applyTransparency(QWidget *window, const ChatSettings *settings) {
  if (settings) ApplyTransparency(window, *settings);
}

QWidget *titleStrip(QWidget *parent, const QString &stripName, const QString &heading) {
  auto *strip = new QWidget(parent);
  strip->setObjectName(stripName);
  auto *row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 4, 6, 4);
  auto *icon = new QLabel(strip);
  icon->setObjectName(QStringLiteral("Image1"));
  // Without an application icon the label stays empty but keeps its name.
  const QIcon appIcon = QApplication::windowIcon();
  if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(16, 16));
  row->addWidget(icon);
  auto *label = new QLabel(heading, strip);
  label->setObjectName(QStringLiteral("Label7"));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  // The stretch gives the heading the spare width.
  row->addWidget(label, 1);
  return strip;
}

}  // namespace skin
