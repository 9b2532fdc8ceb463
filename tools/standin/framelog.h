#pragma once

#include "protocol.h"

#include <QByteArray>
#include <QString>

#include <functional>

// One line per frame for the --log option. Passwords never reach the line:
// the fields that carry one are replaced by "***".
class FrameLog {
 public:
  using Sink = std::function<void(const QString &line)>;
  explicit FrameLog(Sink sink) : m_sink(std::move(sink)) {}

  void record(int connection, msg::Direction direction, int type, int subtype, const QByteArray &payload);
  void note(int connection, const QString &text);

  // The payload as the log shows it: passwords hidden, control bytes and
  // backslashes escaped as \xNN.
  static QString printable(msg::Direction direction, int type, int subtype, const QByteArray &payload);

 private:
  Sink m_sink;
};
