#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Texts of the installer download window: sizes, times, speed and caption.
// Byte counts are 64-bit so installers past 16 MB still count exactly.

// Below 1024: "n Bytes"; up to 1,024,000: n / 1024 as "0.00 KB"; above that
// n / 1,024,000 with grouped thousands as "MB" (the program's own MB step).
QString FormatBytes(qint64 n, const QLocale &locale = QLocale());

// Seconds as "HH:MM:SS"; hours keep counting past 23, negatives read as 0.
QString ConvertTime(qint64 seconds);

// Thousands of bytes per second, two decimals; none before any time has passed.
std::optional<double> DownloadSpeed(qint64 received, double seconds);
// The speed as a plain number without trailing zeros ("12.5", "3").
QString SpeedText(double speed, const QLocale &locale = QLocale());
// Whole seconds left at that speed; none while the speed is 0.
std::optional<qint64> RemainingSeconds(qint64 received, qint64 total, double speed);

// Rounded percentage of total, 0 to 100.
int DownloadPercent(qint64 received, qint64 total);
// "(n%) - Tavemo Chat Client Updater v" and the program's version.
QString UpdaterCaption(int percent);

// The status line's text for a connection state 0-9; other values as the number.
QString SocketStateText(int state);
