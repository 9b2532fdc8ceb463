#pragma once

#include <QString>

#include <optional>

// What the room and table creation dialogs check before they ask the
// server for something new, and what they send: the same rules, each
// dialog with its own words for a refusal.
namespace creation {

inline constexpr int kNameMin = 6;

struct Input {
  QString name;         // as typed
  bool isPass = false;  // "Password Protected:"
  QString password;     // as typed
  QString description;  // the topic or description as typed, line breaks as "\n"
};

// The words of a dialog for each refusal.
struct Refusals {
  QString noPassword;
  QString separators;
  QString tooShort;
};

// The first refusal that applies, in order: a missing password, a name
// with ":" or ";", a name shorter than six characters as typed.
std::optional<QString> Refusal(const Input &input, const Refusals &texts);
// Create can be pressed once the name without its blanks has six characters.
bool Enabled(const QString &name);

// The fields of the creation message: the name without its blanks, the
// password only while the option is on, the description with its line
// breaks as the wire writes them (the builder trims it).
struct Fields {
  QString name;
  QString password;
  QString description;
};
Fields Request(const Input &input);

}  // namespace creation
