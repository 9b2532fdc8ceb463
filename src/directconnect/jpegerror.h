#pragma once

#include <QString>

#include <optional>

// Why an encoder operation stopped: the classic run-time error number and its
// message, for the caller to show or log.
struct JpegError {
  int number = 0;
  QString message;
  bool operator==(const JpegError &) const = default;
};

// The outcome of an operation without a value of its own; empty: it worked.
using JpegStatus = std::optional<JpegError>;
