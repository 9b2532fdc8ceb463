#pragma once

#include "foundation/colorscheme.h"

#include <QColor>
#include <QString>

class ChatSettings;
class QLabel;
class QWidget;

// The theme and the shared look of the account windows: colour values of
// the scheme on widgets, the window's translucency, and the title strip.
namespace skin {

// A scheme value (0x00BBGGRR, or a system colour when the top bit is set).
QColor toColor(qint32 value);
// The current theme, or the first-run one without settings.
ColorScheme schemeOf(const ChatSettings *settings);

void setBack(QWidget *widget, qint32 colour);
void setFore(QWidget *widget, qint32 colour);

// Makes the window translucent when the settings ask for it.
void applyTransparency(QWidget *window, const ChatSettings *settings);

// A title strip named `stripName` with the window icon ("Image1") and the
// heading ("Label7"); returns the strip. The heading is found by its name.
QWidget *titleStrip(QWidget *parent, const QString &stripName, const QString &heading);

}  // namespace skin
