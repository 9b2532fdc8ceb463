#pragma once

#include "rooms/creationrules.h"

#include <QString>

#include <optional>

// What the table creation dialog checks before it asks the server for a
// new table.
namespace poker {

inline constexpr int kTableNameMax = 25;
inline constexpr int kTableDescriptionMax = 60;
inline constexpr int kTablePasswordMax = 15;

// The refusals of creation::Refusal in the table dialog's words.
std::optional<QString> CreateTableRefusal(const creation::Input &input);

}  // namespace poker
