#pragma once

#include "rooms/roomcommands.h"

#include <QPoint>
#include <QString>

#include <functional>

// What the room window asks of windows and services outside it. The
// program fills each hook where it has the service; an empty hook makes
// its command do nothing.
struct RoomHooks {
  // "/weather " with a numeric code and "/radio": the lookups print their
  // results into the room that asked (by name, with its index for the view).
  std::function<void(const QString &room, const QString &code, int roomIndex)> requestWeather;
  std::function<void(const QString &room, int roomIndex)> requestRadioInfo;
  // A "radio" link in a room view: the player plays the address.
  std::function<void(const QString &address)> playStream;

  // "/editprofile", "/news", "/config", "/findchan", "/format", "/about":
  // the window shown (modeless) with its main-window item checked.
  std::function<void(RoomCommandKind window)> showWindow;
  // The view menu's "Tavemo Configuration": whether the settings window is
  // on screen (the item's check mark), and the toggle.
  std::function<bool()> configVisible;
  std::function<void()> toggleConfig;
  // "/exit": the program saves and ends.
  std::function<void()> exitApplication;

  // The smiley button: the picker for this room, its top left corner at
  // `at` (screen pixels).
  std::function<void(const QString &room, int roomIndex, const QPoint &at)> openSmileyPicker;

  // The user list and its member menu: a conversation with a member, the
  // buddy test, the first open poker table (empty when none) and a change
  // of the ignore list (the settings window shows it).
  std::function<void(const QString &nick)> openPrivate;
  std::function<bool(const QString &nick)> isBuddy;
  std::function<QString()> openTableName;
  std::function<void()> ignoreListChanged;
};
