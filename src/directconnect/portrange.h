#pragma once

#include <QString>

#include <optional>

// A direct-link request listens on the first free port from lower_range to
// upper_range. The settings are free text: each is read as a decimal number
// and taken down to a whole number; a text that is no number gives nothing,
// which the search treats like an empty range.
std::optional<qint64> rangeBound(const QString &setting);

// Ports a listener can be asked for at all: 0 (any) to 65535.
inline constexpr qint64 kHighestPort = 65535;
