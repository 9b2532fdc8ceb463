#pragma once

#include <QString>

#include <optional>

// Internet addresses as text, read without the network library.
namespace netaddress {

// `text` in one standard form, or nothing when it is not an IPv4 or IPv6
// address: IPv4 dotted, an IPv4 address mapped into IPv6 as plain IPv4,
// other IPv6 addresses compressed, without a scope.
std::optional<QString> normal(const QString &text);

// `text` is an IPv4 address in dotted form.
bool isIPv4(const QString &text);

}  // namespace netaddress
