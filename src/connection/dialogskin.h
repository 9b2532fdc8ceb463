#pragma once

#include "foundation/colorscheme.h"

#include <QString>

class ChatSettings;
class QWidget;

// The shared look of the account windows: the theme they read, their
// translucency and their title strip. Colours go on through Skin.
namespace skin {

// The current theme, or the first-run one without settings.
ColorScheme schemeOf(const ChatSettings *settings);

// Makes the window translucent when the settings ask for it.
void applyTransparency(QWidget *window, const ChatSettings *settings);

// A title strip named `stripName` with the window icon ("Image1") and the
// heading ("Label7"); returns the strip. The heading is found by its name.
QWidget *titleStrip(QWidget *parent, const QString &stripName, const QString &heading);

}  // namespace skin
