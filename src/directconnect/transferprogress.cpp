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

ProgressText progressText(const TransferCounters &c, const QString &nameLabel) {
  if (c.tick == 0 && c.total == 0) return {};
  // Single precision, as the bar's own arithmetic.
  const float percent = c.maximum > 0 ? float(c.value) * 100.0f / float(c.maximum) : 0.0f;
  return {formatTwoTwo(percent) + QStringLiteral("% ~ ") + formatTwoTwo(double(c.tick) / 1024.0) +
              QStringLiteral(" KB/s ~ ") + FormatFileSize(double(c.total)) + QStringLiteral(" of ") +
              FormatFileSize(double(c.maximum)),
          nameLabel};
}
