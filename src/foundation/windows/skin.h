#pragma once

#include "foundation/colorscheme.h"

class ChatSettings;
class QProgressBar;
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

// A rate or progress meter: a framed groove that a bar fills, so an empty
// meter does not pass for an empty text field.
void meter(QProgressBar *bar);

// The current theme, or the first-run one without settings.
ColorScheme schemeOf(const ChatSettings *settings);
// A tool window's title strip named `stripName`: the window icon ("Image1")
// and the heading ("Label7").
QWidget *titleStrip(QWidget *parent, const QString &stripName, const QString &heading);

// What a small account dialog wears: a title strip, a frame under it and a
// panel inside the frame that holds the dialog's controls.
struct DialogFrame {
  QWidget *titleStrip = nullptr;
  QWidget *frame = nullptr;
  QWidget *panel = nullptr;

  // Lays the three out in `window` under the window's own object names.
  static DialogFrame build(QWidget *window, const QString &heading, const char *stripName, const char *frameName,
                           const char *panelName);
  // Title bar and title text, frame and panel colours.
  void DoSkin(const ColorScheme &scheme) const;
};

}  // namespace Skin
