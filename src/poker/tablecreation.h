#pragma once

#include <QString>

#include <optional>

// What the table creation dialog checks before it asks the server for a
// new table, and what it sends.
namespace poker {

inline constexpr int kTableNameMax = 25;
inline constexpr int kTableDescriptionMax = 60;
inline constexpr int kTablePasswordMax = 15;
inline constexpr int kTableNameMin = 6;

struct TableCreateInput {
  QString name;         // as typed
  bool isPass = false;  // "Password Protected:"
  QString password;     // as typed
  QString description;  // as typed, line breaks as "\n"
};

// The first refusal that applies, in order: a missing password, a name
// with ":" or ";", a name shorter than six characters as typed.
std::optional<QString> CreateTableRefusal(const TableCreateInput &input);
// Create can be pressed once the name without its blanks has six characters.
bool CreateTableEnabled(const QString &name);

// The fields of the creation message: the name without its blanks, the
// password only while the option is on, the description with its line
// breaks as the wire writes them (the builder trims it).
struct TableCreateFields {
  QString name;
  QString password;
  QString description;
};
TableCreateFields TableCreateRequest(const TableCreateInput &input);

}  // namespace poker
