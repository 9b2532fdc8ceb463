#pragma once

#include <QIcon>
#include <QString>
#include <QToolBar>

class QMenu;
class QToolButton;

// The main window's toolbar: 1 mail (with a drop-down), 2 buddy-list
// editor, 3 room list (both show a pressed state), 4 away (with a
// drop-down). Each button shows a picture named by its key.
class MainToolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit MainToolbar(QWidget *parent = nullptr);

  // One of "mailfull", "mailempty", "away", "active", "channels", "buddy".
  static QIcon picture(const QString &key);
  // The key of a picture by its number in the picture list (1 to 6).
  static QString pictureKey(int index);

  QToolButton *button(int position) const;
  void setButtonPicture(int position, const QString &key);
  QString buttonPicture(int position) const;
  // 1 pressed, 0 released (buttons 2 and 3).
  void setButtonValue(int position, int value);
  int buttonValue(int position) const;

  QMenu *mailDropDown() const { return m_mailMenu; }
  QMenu *awayDropDown() const { return m_awayMenu; }
  // Empties a drop-down and appends items: "-" makes a separator.
  static QAction *addItem(QMenu *menu, const QString &key, const QString &text);

 Q_SIGNALS:
  void buttonClicked(int position);
  // An item of either drop-down; its key is its object name.
  void itemClicked(QAction *item);

 private:
  QToolButton *makeButton(int position, const QString &picture, const QString &tip, QMenu *menu,
                          bool pressable);

  QToolButton *m_buttons[4] = {};
  QMenu *m_mailMenu = nullptr;
  QMenu *m_awayMenu = nullptr;
};
