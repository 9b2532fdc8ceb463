#pragma once

#include <QString>

#include <optional>
#include <span>

// What a line typed into a room's input means: one of the room window's own
// commands, or text for the room.
enum class RoomCommandKind {
  Join,         // "/join " room
  Invite,       // "/invite " nick
  Weather,      // "/weather " code
  Radio,        // "/radio"
  EditProfile,  // "/editprofile"
  News,         // "/news"
  Config,       // "/config"
  FindChannel,  // "/findchan"
  Format,       // "/format"
  About,        // "/about"
  Clear,        // "/clear"
  Exit,         // "/exit"
  Leave,        // "/leave"
  Blank,        // nothing but blanks: nothing happens
  Text,         // anything else goes to the room
};

// One row of the room window's commands, tested in table order.
struct RoomCommandRow {
  enum class Match {
    Prefix,   // the first `length` characters, lower-cased, equal `command`
    Trimmed,  // the whole line, lower-cased, without surrounding blanks
    Blank,    // empty or blanks only
    Always,
  };
  RoomCommandKind kind;
  const char *command;
  Match match;
  int length;          // characters compared by a prefix row
  bool takesArgument;  // the rest of the line after `length` characters
  bool history;        // a line that did its work enters the shared history
};
std::span<const RoomCommandRow> RoomCommands();

struct RoomInput {
  RoomCommandKind kind = RoomCommandKind::Blank;
  QString argument;  // verbatim, letter case and blanks as typed
  bool history = false;
};
RoomInput ClassifyRoomInput(const QString &typed);

// The location code of "/weather ": the argument's digits without the
// blanks around them; nothing when it is anything else.
std::optional<QString> WeatherCode(const QString &argument);

// The items of a room view's right-click menu, in menu order. An item with
// a server command only passes it to the room; the others are the window's.
struct RoomMenuItem {
  enum class Kind { Action, Separator, Submenu, SubmenuEnd };
  Kind kind;
  const char *name;     // object name
  const char *caption;  // for actions and submenus
  const char *command;  // server command sent to the room, or null
};
std::span<const RoomMenuItem> RoomViewMenu();

// The vote question's input box.
inline constexpr const char *kVotePrompt = "Enter Your (Yes or No) Vote Question";
inline constexpr const char *kVoteTitle = "Vote Question: (Yes or No)";
inline constexpr const char *kVoteDefault = "(Yes or No) Question.";
// What the vote item sends for an answer; nothing for an empty one.
std::optional<QString> VoteCommand(const QString &answer);
