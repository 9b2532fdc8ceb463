#pragma once

#include <QString>

#include <functional>

// The counters behind one direction's progress bar and text.
struct TransferCounters {
  qint64 value = 0;    // bytes of the frame so far
  qint64 maximum = 0;  // the frame's length
  qint64 tick = 0;     // bytes since the last once-a-second tick
  qint64 total = 0;    // bytes of the current frame reported so far
};

// "05.50" for 5.5: at least two digits before the decimal mark, two after.
QString formatTwoTwo(double value);

// The progress text of the once-a-second tick: its figures (percent, KB per
// second, done of total), then the file's label (" (name)" as the caller
// gives it), which a window short of room shortens rather than the figures.
struct ProgressText {
  QString figures;
  QString nameLabel;
  QString whole() const { return figures + nameLabel; }
};
// Empty when nothing moved and nothing is counted.
ProgressText progressText(const TransferCounters &c, const QString &nameLabel);

// The file's label " (name)" within `room` as `width` measures texts: whole
// when it fits, else the name shortened in its middle with an ellipsis,
// keeping as much of its start as fits and its extension whole, so the
// member still sees which file it is; empty when not even one letter of the
// start fits beside the extension.
QString fitNameLabel(const QString &nameLabel, int room, const std::function<int(const QString &)> &width);
