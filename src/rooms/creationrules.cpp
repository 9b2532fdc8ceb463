/*
 * Checks a creation dialog's input and prepares the fields to send; Enabled and Request work on
 * the trimmed name, Refusal on the name as typed.
 */
#include "rooms/creationrules.h"

#include "connection/wirefields.h"

namespace creation {

std::optional<QString> Refusal(const Input &input, const Refusals &texts) {
  if (input.isPass && input.password.isEmpty()) return texts.noPassword;
  if (input.name.contains(u':') || input.name.contains(u';')) return texts.separators;
  // Five characters are refused and six pass, typed blanks included.
  if (input.name.size() < kNameMin) return texts.tooShort;
  return std::nullopt;
}

bool Enabled(const QString &name) {
  return wire::trimSpacesText(name).size() >= kNameMin;
}

Fields Request(const Input &input) {
  // A password typed and then switched off must not lock anything.
  return {wire::trimSpacesText(input.name), input.isPass ? input.password : QString(),
          wire::crlfLineBreaks(input.description)};
}

}  // namespace creation
