#pragma once

#include "foundation/colorscheme.h"

class ChatSettings;
class QString;
class QWidget;

// How a window's DoSkin gives its controls the theme: each control plays
// one role, and the role says which of its colours change.
namespace Skin {

enum class Role {
  TitleBar,   // back: title bar colour
  TitleText,  // text: title text colour
  Frame,      // back: frame colour
  Panel,      // back: panel colour
  BodyLabel,  // text: body text colour
  CheckBox,   // back: frame, text: body text
  Input,      // back: input back, text: input text
  DataView,   // back: chat back, text: body text
  ChatView,   // page background: chat back
};

void apply(QWidget *widget, Role role, const ColorScheme &scheme);
// Only the back colour, or only the text colour, of a widget.
void setBack(QWidget *widget, qint32 value);
void setFore(QWidget *widget, qint32 value);

// The current theme, or the first-run one without settings.
ColorScheme schemeOf(const ChatSettings *settings);
// A tool window's title strip named `stripName`: the window icon ("Image1")
// and the heading ("Label7").
QWidget *titleStrip(QWidget *parent, const QString &stripName, const QString &heading);

}  // namespace Skin
