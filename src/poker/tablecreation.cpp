#include "poker/tablecreation.h"

#include "connection/wirefields.h"

namespace poker {

std::optional<QString> CreateTableRefusal(const TableCreateInput &input) {
  if (input.isPass && input.password.isEmpty())
    return QStringLiteral("Please Enter a Password or Deselect Password Option!");
  if (input.name.contains(u':') || input.name.contains(u';'))
    return QStringLiteral("Table Name Can't Contain {:} or (;) Charecters!");
  if (input.name.size() < kTableNameMin)
    return QStringLiteral("Table Name must be greater then 5 Charecters!");
  return std::nullopt;
}

bool CreateTableEnabled(const QString &name) {
  return wire::trimSpacesText(name).size() >= kTableNameMin;
}

TableCreateFields TableCreateRequest(const TableCreateInput &input) {
  // A password typed and then switched off must not protect the table.
  return {wire::trimSpacesText(input.name), input.isPass ? input.password : QString(),
          wire::crlfLineBreaks(input.description)};
}

}  // namespace poker
