#pragma once

#include <QIcon>

// The small pictures of the room window, drawn here rather than shipped.
namespace roompictures {

// A tab's picture: 1 another room, 2 the selected room, 3 unread lines.
QIcon tab(int image);
// A user's rank, 1 (member) to 5.
QIcon level(int level);
// The leave button right of the tab strip.
QIcon close();
// The smiley button.
QIcon smiley();
// A room list row: 1 an empty public room, 2 an occupied one, 3 a room with
// a password, 4 a room a member made.
QIcon roomKind(int icon);

}  // namespace roompictures
