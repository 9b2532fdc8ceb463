/*
 * Hands the input to the shared creation::Refusal with this dialog's texts, which are matched by
 * position: password, forbidden characters, name length.
 */
#include "poker/tablecreation.h"

namespace poker {

std::optional<QString> CreateTableRefusal(const creation::Input &input) {
  return creation::Refusal(input, {QStringLiteral("Please Enter a Password or Deselect Password Option!"),
                                   QStringLiteral("Table Name Can't Contain {:} or (;) Charecters!"),
                                   QStringLiteral("Table Name must be greater then 5 Charecters!")});
}

}  // namespace poker
