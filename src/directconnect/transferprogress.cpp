#include "directconnect/transferprogress.h"

#include "foundation/utilities.h"

#include <QLocale>

QString formatTwoTwo(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text = locale.toString(value, 'f', 2);
  const qsizetype mark = text.size() - 3;  // the decimal mark
  const bool negative = text.startsWith(locale.negativeSign());
  const qsizetype digits = mark - (negative ? 1 : 0);
  if (digits < 2) text.insert(negative ? 1 : 0, QString(2 - digits, u'0'));
  return text;
}

QString fitNameLabel(const QString &nameLabel, int room, const std::function<int(const QString &)> &width) {
  if (width(nameLabel) <= room) return nameLabel;
  // The label the transfers give: " (" name ")".
  const bool wrapped = nameLabel.startsWith(QLatin1String(" (")) && nameLabel.endsWith(u')');
  const QString open = wrapped ? QStringLiteral(" (") : QString();
  const QString close = wrapped ? QStringLiteral(")") : QString();
  const QString name = wrapped ? nameLabel.mid(2, nameLabel.size() - 3) : nameLabel;
  // An extension is a short last part after a dot that is not the first letter.
  constexpr qsizetype kLongestExtension = 8;
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString extension = dot > 0 && name.size() - dot <= kLongestExtension + 1 ? name.mid(dot) : QString();
  const QString start = name.left(name.size() - extension.size());
  const auto shortened = [&](qsizetype kept) {
    return open + start.left(kept) + QChar(0x2026) + extension + close;
  };
  // The longest start that fits; widths grow with the start's length.
  qsizetype low = 0;
  qsizetype high = start.size() - 1;
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (width(shortened(mid)) <= room)
      low = mid;
    else
      high = mid - 1;
  }
  return low > 0 && width(shortened(low)) <= room ? shortened(low) : QString();
}

ProgressText progressText(const TransferCounters &c, const QString &nameLabel) {
  if (c.tick == 0 && c.total == 0) return {};
  // Single precision, as the bar's own arithmetic.
  const float percent = c.maximum > 0 ? float(c.value) * 100.0f / float(c.maximum) : 0.0f;
  return {formatTwoTwo(percent) + QStringLiteral("% ~ ") + formatTwoTwo(double(c.tick) / 1024.0) +
              QStringLiteral(" KB/s ~ ") + FormatFileSize(double(c.total)) + QStringLiteral(" of ") +
              FormatFileSize(double(c.maximum)),
          nameLabel};
}
