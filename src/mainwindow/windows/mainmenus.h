#pragma once

#include "foundation/listfiles.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's menu tree: "&Tavemo" (also the tray menu), "&Chat",
// "&Games" and the two buddy popups. Every item is a QAction whose object
// name is the item's name; control arrays ("awaydat", "nickswitch") share
// one name and keep their tag in data().
class MainMenus : public QObject {
  Q_OBJECT
 public:
  MainMenus(QMenuBar *bar, QWidget *owner);

  QAction *item(const QString &name) const;
  QMenu *menu(const QString &name) const;
  QMenu *tavemo() const { return menu(QStringLiteral("Tavemo")); }

  void SetOnlineMenus(bool online);
  // The Switch User submenu for these names (stored order), `myNick` current.
  void FillSwitchUser(const QStringList &names, const QString &myNick);
  QList<QAction *> nickswitch() const { return m_nickswitch; }

  // The away submenu: element 0 "Be Right Back.." and one per message.
  void SetAwayItems(const QList<AwayMessage> &messages);
  void SetAwayMode(bool away);
  QList<QAction *> awaydat() const { return m_awaydat; }

 Q_SIGNALS:
  // A "nickswitch" element: switch to this account.
  void switchUserChosen(const QString &name);

 private:
  QMenu *addMenu(QMenu *parent, const char *name, const QString &caption);
  QAction *add(QMenu *menu, const char *name, const QString &caption);
  QAction *separator(QMenu *menu, const char *name);
  QAction *awayElement(int index);

  QWidget *m_owner;
  QList<QAction *> m_online;
  QList<QAction *> m_nickswitch;
  QList<QAction *> m_awaydat;
};
