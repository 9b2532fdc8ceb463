#include "foundation/windows/themecolor.h"

#include <QGuiApplication>

QPalette::ColorRole SystemColorRole(int index) {
  switch (index) {
    case 0:   // scroll bar
    case 15:  // button face
      return QPalette::Button;
    case 1:   // desktop
    case 4:   // menu
    case 30:  // menu bar
      return QPalette::Window;
    case 2:   // active caption
    case 13:  // highlight
    case 27:  // active caption gradient
    case 29:  // menu highlight
      return QPalette::Highlight;
    case 3:   // inactive caption
    case 10:  // active border
    case 11:  // inactive border
    case 28:  // inactive caption gradient
      return QPalette::Mid;
    case 5:  // window
      return QPalette::Base;
    case 6:   // window frame
    case 21:  // 3D dark shadow
      return QPalette::Shadow;
    case 8:  // window text
      return QPalette::Text;
    case 9:   // caption text
    case 14:  // highlight text
      return QPalette::HighlightedText;
    case 12:  // application workspace
    case 16:  // button shadow
      return QPalette::Dark;
    case 17:  // grey text
      return QPalette::PlaceholderText;
    case 18:  // button text
      return QPalette::ButtonText;
    case 20:  // button highlight
      return QPalette::Light;
    case 22:  // 3D light
      return QPalette::Midlight;
    case 23:  // tool-tip text
      return QPalette::ToolTipText;
    case 24:  // tool-tip back
      return QPalette::ToolTipBase;
    case 26:  // hot-tracked item
      return QPalette::Link;
    default:  // menu text, inactive caption text and the rest
      return QPalette::WindowText;
  }
}

QColor ThemeColor(qint32 value) {
  const auto bits = static_cast<quint32>(value);
  if (bits & 0x80000000u) {
    const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
    return palette.color(QPalette::Active, SystemColorRole(static_cast<int>(bits & 0xFF)));
  }
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

qint32 ThemeValue(const QColor &colour) {
  return static_cast<qint32>(static_cast<quint32>(colour.red()) |
                             (static_cast<quint32>(colour.green()) << 8) |
                             (static_cast<quint32>(colour.blue()) << 16));
}
