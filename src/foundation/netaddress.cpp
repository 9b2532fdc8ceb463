/*
 * Parses addresses with inet_pton and, for the standard form, prints the binary result back with
 * inet_ntop, so different spellings of one address compare equal.
 */
#include "foundation/netaddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace netaddress {

std::optional<QString> normal(const QString &text) {
  QByteArray bytes = text.toLatin1();
  // inet_pton stops at a null character, so text after one would go unnoticed.
  if (bytes.isEmpty() || bytes.contains('\0') || text.size() > INET6_ADDRSTRLEN + 16) return std::nullopt;
  char out[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  if (inet_pton(AF_INET, bytes.constData(), &v4) == 1) {
    if (!inet_ntop(AF_INET, &v4, out, sizeof out)) return std::nullopt;
    return QString::fromLatin1(out);
  }
  const qsizetype scope = bytes.indexOf('%');
  if (scope >= 0) bytes.truncate(scope);
  in6_addr v6{};
  if (inet_pton(AF_INET6, bytes.constData(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    // The last four of the sixteen bytes hold the IPv4 address, already in network order.
    std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    if (!inet_ntop(AF_INET, &v4, out, sizeof out)) return std::nullopt;
  } else if (!inet_ntop(AF_INET6, &v6, out, sizeof out)) {
    return std::nullopt;
  }
  return QString::fromLatin1(out);
}

bool isIPv4(const QString &text) {
  const QByteArray bytes = text.toLatin1();
  in_addr v4{};
  return !bytes.isEmpty() && !bytes.contains('\0') && text.size() <= 15 && inet_pton(AF_INET, bytes.constData(), &v4) == 1;
}

}  // namespace netaddress
