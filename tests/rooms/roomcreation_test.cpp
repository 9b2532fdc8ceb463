/*
 * Checks the three steps of creating a room without a dialog: whether the Create button is
 * offered, which refusal a filled form gets, and which bytes the request carries. The three treat
 * blanks differently, so a change to one must be weighed against the others.
 */
#include "rooms/roomcreation.h"
#include "connection/outrooms.h"

#include <gtest/gtest.h>

using creation::Input;

namespace {

const char *kNoPassword = "Please enter a password or un-select the password option!";
const char *kSeparators = "Channel Name Can't Contain {:} or (;) Characters!";
const char *kShort = "Channel Name must be greater then 5 Characters!";

}  // namespace

// The first failing check gives the message: a missing password, then separators in the name, then
// its length, so "a;b" is told about the semicolon and not that it is short. Blanks count here, so
// "Den   " passes with six characters although its trimmed name has three.
TEST(RoomCreation, ChecksInOrder) {
  const struct {
    const char *what;
    Input input;
    const char *refusal;  // null: accepted
  } cases[] = {
      {"password option without password, bad name too", {"a:b", true, "", ""}, kNoPassword},
      {"colon", {"Our:Den", false, "", ""}, kSeparators},
      {"semicolon, short", {"a;b", false, "", ""}, kSeparators},
      {"five letters", {"Denny", false, "", ""}, kShort},
      {"blanks count as typed", {"Den   ", false, "", ""}, nullptr},
      {"six letters", {"Denned", false, "", ""}, nullptr},
      {"with password", {"Denned", true, "pw", ""}, nullptr},
      {"password typed, option off", {"Denned", false, "pw", ""}, nullptr},
      {"colon in the password",
       {"Denned", true, "p:w", ""},
       "Channel Password Can't Contain {:} Characters!"},
      {"colon in a password not sent", {"Denned", false, "p:w", ""}, nullptr},
  };
  for (const auto &c : cases) {
    const std::optional<QString> refusal = rooms::CreateRoomRefusal(c.input);
    if (c.refusal)
      EXPECT_EQ(refusal, QString::fromLatin1(c.refusal)) << c.what;
    else
      EXPECT_FALSE(refusal) << c.what << ": " << refusal->toStdString();
  }
}

// Needs six characters after trimming. An inner blank counts: "ab cde" has six, while "ab cd "
// trims to five.
TEST(RoomCreation, CreateEnabledByTheTrimmedName) {
  const struct {
    const char *name;
    bool enabled;
  } cases[] = {{"  Denned  ", true}, {"Denny ", false}, {"      ", false},
               {"", false},          {"ab cd ", false}, {"ab cde", true}};
  for (const auto &c : cases) EXPECT_EQ(creation::Enabled(c.name), c.enabled) << '"' << c.name << '"';
}

// The payload is name, password and topic with colons between. The topic comes last, so it may
// hold colons itself. Name and topic are trimmed, but blanks in a password are part of it.
TEST(RoomCreation, RequestBytes) {
  const struct {
    const char *what;
    Input input;
    QByteArray payload;
  } cases[] = {
      {"trimmed name and topic", {"  Denned  ", false, "", "  our den  "}, "Denned::our den"},
      {"password with the option", {"Denned", true, " p w ", "t"}, "Denned: p w :t"},
      {"password without the option is not sent", {"Denned", false, "secret", "t"}, "Denned::t"},
      {"line break as CR LF, colon kept", {"Denned", false, "", "a: b\nc"}, "Denned::a: b\r\nc"},
      {"CR LF stays CR LF", {"Denned", false, "", "a\r\nb"}, "Denned::a\r\nb"},
  };
  for (const auto &c : cases) {
    const creation::Fields f = creation::Request(c.input);
    EXPECT_EQ(out::RoomCreate(f.name, f.password, f.description), out::msg(2, 5, c.payload)) << c.what;
  }
}
