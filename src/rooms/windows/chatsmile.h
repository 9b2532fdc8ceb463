#pragma once

#include "foundation/windows/skinnable.h"
#include "rooms/smileygrid.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>

class ChatSettings;
class QLabel;

// "Chat Smileys....": the 53 smileys as a grid of pictures. Aimed by the
// smiley button of a room, a conversation or a table, it sends the code of
// a left-clicked smiley at once as a line of its own, or puts it at the end
// of the owner's input for any other button. One window for the run: a
// close only hides it, and the next aiming overwrites the target.
class ChatSmile : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  struct Services {
    ChatSettings *settings = nullptr;
    SmileyOwners *owners = nullptr;
    // Smiley picture n (1..53), as the chat lines show it.
    std::function<QPixmap(int n)> picture;
  };

  static constexpr int kOpacity = 230;

  explicit ChatSmile(Services services, QWidget *parent = nullptr);

  // Aims the picker, puts its top left corner at `at` (screen pixels),
  // shows it and gives it the focus. A conversation keeps the last target
  // name.
  void SetSmileTarget(const SmileyAim &aim, const QPoint &at);
  const SmileyAim &aim() const { return m_aim; }

  // A mouse button released over `cell` (0..53).
  void CellReleased(int cell, Qt::MouseButton button);
  // The pointer over `cell`: its border and its code in the middle label.
  void CellHovered(int cell);

  QLabel *cell(int n) const { return m_cells.value(n); }
  QString hoverText() const;
  int hoveredCell() const { return m_hovered; }
  void DoSkin() override;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  Services m_s;
  SmileyAim m_aim;
  QList<QLabel *> m_cells;    // Picture1(0..53)
  QLabel *m_left = nullptr;   // Label1
  QLabel *m_code = nullptr;   // Label3
  QLabel *m_right = nullptr;  // Label2
  int m_hovered = -1;
};
