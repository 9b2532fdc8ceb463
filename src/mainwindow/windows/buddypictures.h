#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The pictures of both buddy trees and the colours of the main tree's
// buddies.
namespace buddypictures {

// The pictures, drawn once for the window that shows them.
class Set {
 public:
  Set();
  // Presence picture 1 to 5 (online, online in a room, away, away in a
  // room, offline).
  QIcon presence(int index) const;
  // "down" (an open folder) or "right" (a closed one).
  QIcon folder(bool expanded) const { return m_folders[expanded ? 1 : 0]; }
  // The editor's buddy picture "norm": the offline computer.
  QIcon norm() const { return m_presence[4]; }

 private:
  QIcon m_presence[5];
  QIcon m_folders[2];
};

inline QString folderKey(bool expanded) {
  return expanded ? QStringLiteral("down") : QStringLiteral("right");
}

// The fixed presence colours.
inline const QColor kOnline{0, 145, 0};
inline const QColor kAway{119, 131, 155};
inline const QColor kOffline{183, 110, 110};

}  // namespace buddypictures
