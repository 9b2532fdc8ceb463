#pragma once

#include <QByteArray>

#include <array>
#include <optional>

// The fourteen theme colours, in scheme-file order: eight roles of the window
// chrome, then the six chat colours. Values are in the Windows layout
// (0x00BBGGRR); a value with the top bit set names a system colour.
struct ColorScheme {
  qint32 TitleTextColor = 16777215;
  qint32 TitleBarColor = 10250314;
  qint32 BodyTextColor = -2147483630;  // system colour 18, button text
  qint32 FrameColor = 14533813;
  qint32 ChatBackColor = 16771805;
  qint32 InputBackColor = 16771805;
  qint32 InputTextColor = -2147483640;  // system colour 8, window text
  qint32 PanelColor = 10250314;
  qint32 color5 = 0xFF8080;  // their nick
  qint32 color6 = 0xFF0000;  // their text
  qint32 color7 = 0x80;      // room-host and server notice label
  qint32 color8 = 0xFF;      // room-host and server notice text
  qint32 color9 = 0x808080;  // own nick
  qint32 color10 = 0;        // own text

  std::array<qint32, 14> fields() const;
  void setFields(const std::array<qint32, 14> &values);
  bool operator==(const ColorScheme &) const = default;

  // A scheme file: the fourteen values as decimal text joined by Chr(2); a
  // line end after the last one is allowed. Anything else is refused.
  static std::optional<ColorScheme> parse(const QByteArray &bytes);
  // The scheme file's bytes: the fourteen values, Chr(2) between them, CR LF.
  QByteArray toBytes() const;
};
