/*
 * Formats download figures for display: sizes, durations, speed, time left, percentage and the
 * captions around them. The functions keep no state between calls, and those that divide by a
 * time, speed or total first deal with zero or negative values.
 */
#include "foundation/downloadformat.h"

#include "foundation/version.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

QString fixed2(double value, const QLocale &base, bool grouped) {
  QLocale locale = base;
  locale.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 2);
}

}  // namespace

QString FormatBytes(qint64 n, const QLocale &locale) {
  if (n < 1024) return QString::number(n) + QStringLiteral(" Bytes");
  // The MB step is 1000 KB: 1024000 bytes still show as 1000.00 KB, and one byte more shows as
  // 1.00 MB.
  if (n <= 1024000) return fixed2(static_cast<double>(n) / 1024.0, locale, false) + QStringLiteral(" KB");
  return fixed2(static_cast<double>(n) / 1024000.0, locale, true) + QStringLiteral(" MB");
}

QString ConvertTime(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  const qint64 hours = seconds / 3600;
  const qint64 minutes = (seconds % 3600) / 60;
  const qint64 rest = seconds % 60;
  // Two digits are a minimum, so 360000 seconds give "100:00:00".
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(rest, 2, 10, QLatin1Char('0'));
}

std::optional<double> DownloadSpeed(qint64 received, double seconds) {
  if (seconds <= 0 || received < 0) return std::nullopt;
  // Whole bytes per second are cut first, then thousands are rounded to two places: 12345 bytes in
  // 2 seconds give 6172 and then 6.17.
  const double bytesPerSecond = std::floor(static_cast<double>(received) / seconds);
  return std::round(bytesPerSecond / 1000.0 * 100.0) / 100.0;
}

QString SpeedText(double speed, const QLocale &base) {
  QLocale locale = base;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text = locale.toString(speed, 'f', 2);
  const QString point = locale.decimalPoint();
  // Zeros are stripped only behind a decimal point, which also stops the loop: "2.50" becomes
  // "2.5", and "10.00" becomes "10", not "1".
  if (text.contains(point)) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(point.size());
  }
  return text;
}

std::optional<qint64> RemainingSeconds(qint64 received, qint64 total, double speed) {
  if (speed <= 0) return std::nullopt;
  // Receiving more than the total counts as nothing left, so the result is 0 and not negative.
  const double left = static_cast<double>(std::max<qint64>(0, total - received));
  return static_cast<qint64>(left / 1024.0 / speed);
}

int DownloadPercent(qint64 received, qint64 total) {
  if (total <= 0) return 0;
  // Rounding can show 100 before the end: 199 of 200 bytes is 99.5 and becomes 100.
  const double percent = std::round(static_cast<double>(received) * 100.0 / static_cast<double>(total));
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

QString UpdaterCaption(int percent) {
  return QStringLiteral("(%1%) - Tavemo Chat Client Updater v").arg(percent) + ClientVersionText();
}

QString SocketStateText(int state) {
  static const std::array<const char *, 10> texts = {
      "Connection Closed", "Connection in Use", "Listening",  "Connection Pending", "Resolving..",
      "Host Resolved",     "Connecting..",      "Connected!", "Server Closed",      "Error!"};
  // A state outside the table is shown as its number, so 10 gives "10".
  if (state < 0 || state >= static_cast<int>(texts.size())) return QString::number(state);
  return QString::fromLatin1(texts[static_cast<size_t>(state)]);
}
