/*
 * Translates link and transfer states to their words and back. Each enum has one table that serves
 * both directions, so a word written from a state reads back as that same state. The two lookups
 * are linear searches shared by both tables.
 */
#include "directconnect/linkstate.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<LinkState, const char *>, 5> kLinkWords{{
    {LinkState::Connect, "connect"},
    {LinkState::Cancel, "cancel"},
    {LinkState::Accept, "accept"},
    {LinkState::Accepting, "accepting"},
    {LinkState::Close, "close"},
}};

// The three abort words differ only in their number of dots, so the punctuation is part of the key
// and must stay distinct.
constexpr std::array<std::pair<TransferState, const char *>, 10> kTransferWords{{
    {TransferState::Connect, "Connect"},
    {TransferState::Requesting, "Requesting.."},
    {TransferState::Accept, "Accept"},
    {TransferState::AcceptBlink, "*Accept*"},
    {TransferState::Accepting, "Accepting.."},
    {TransferState::SendFile, "Send File"},
    {TransferState::Sending, "Sending.."},
    {TransferState::AbortClicked, "Aborting."},
    {TransferState::AbortStopped, "Aborting.."},
    {TransferState::AbortFinishing, "Aborting..."},
}};

template <typename E, std::size_t N>
QString wordOf(const std::array<std::pair<E, const char *>, N> &table, E value) {
  for (const auto &[v, w] : table)
    if (v == value) return QString::fromLatin1(w);
  // A state without a table entry yields a null string, so a new enum value needs its own row.
  return {};
}

// Words compare exactly, with case.
template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, const char *>, N> &table, const QString &word) {
  // "connect" is found among the link words but not among the transfer words, which hold
  // "Connect".
  for (const auto &[v, w] : table)
    if (word == QLatin1String(w)) return v;
  return std::nullopt;
}

}  // namespace

QString linkStateWord(LinkState s) {
  return wordOf(kLinkWords, s);
}
QString transferStateWord(TransferState s) {
  return wordOf(kTransferWords, s);
}
std::optional<LinkState> linkStateFromWord(const QString &word) {
  return valueOf(kLinkWords, word);
}
std::optional<TransferState> transferStateFromWord(const QString &word) {
  return valueOf(kTransferWords, word);
}
