/*
 * Turns a colour scheme into its file form and back. Both directions go through one array of
 * fourteen values, so the position in that array is the file format. Parsing fills a fresh scheme
 * after every value has been read, so a refused file yields no half-filled result.
 */
#include "foundation/colorscheme.h"

#include <QList>

std::array<qint32, 14> ColorScheme::fields() const {
  // This order must match setFields(); a change to one alone would shift colours in existing
  // scheme files.
  return {TitleTextColor, TitleBarColor,  BodyTextColor, FrameColor, ChatBackColor,
          InputBackColor, InputTextColor, PanelColor,    color5,     color6,
          color7,         color8,         color9,        color10};
}

void ColorScheme::setFields(const std::array<qint32, 14> &v) {
  TitleTextColor = v[0];
  TitleBarColor = v[1];
  BodyTextColor = v[2];
  FrameColor = v[3];
  ChatBackColor = v[4];
  InputBackColor = v[5];
  InputTextColor = v[6];
  PanelColor = v[7];
  color5 = v[8];
  color6 = v[9];
  color7 = v[10];
  color8 = v[11];
  color9 = v[12];
  color10 = v[13];
}

std::optional<ColorScheme> ColorScheme::parse(const QByteArray &bytes) {
  QByteArray text = bytes;
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  // Empty parts are kept, so a separator after the last value makes fifteen parts and the file is
  // refused.
  const QList<QByteArray> parts = text.split('\x02');
  if (parts.size() != 14) return std::nullopt;
  std::array<qint32, 14> values{};
  for (int i = 0; i < 14; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
  }
  ColorScheme scheme;
  scheme.setFields(values);
  return scheme;
}

QByteArray ColorScheme::toBytes() const {
  QByteArray out;
  const auto values = fields();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += '\x02';
    out += QByteArray::number(values[i]);
  }
  return out + "\r\n";
}
