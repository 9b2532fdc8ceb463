#pragma once

#include "foundation/listfiles.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

// The main window: created hidden at start-up and kept for the whole run;
// closing it hides it.
class ChatMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit ChatMain(QWidget *parent = nullptr);

  // Enables or disables the menu items that need a logged-in member.
  void SetOnlineMenus(bool online);
  // Tray picture 1 to 4: logged off or on, login or main window shown or hidden.
  void ShowTrayImage(int image);
  int trayImage() const { return m_trayImage; }
  // Appends a smiley picture; a file that cannot be read keeps its place as
  // an empty picture, so image n always belongs to smiley code ";n".
  void AddSmileyImage(const QString &path);
  int smileyCount() const { return m_smileys.size(); }
  // Image n of the smiley list, counting from 1.
  QPixmap smileyImage(int n) const;
  // The away menu items and the drop-down of the away button.
  void BuildAwayMenus(const QList<AwayMessage> &messages);
  void ApplyMenuSettings(bool showAds, bool showTools);
  void SetPlaySoundsMark(bool on);

  void DoSkin() {}

 Q_SIGNALS:
  void trayImageChanged(int image);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  QAction *addNamed(QMenu *menu, const char *name, const QString &text);

  QList<QAction *> m_onlineItems;
  QMenu *m_awayMenu = nullptr;
  QAction *m_newaway = nullptr;
  QAction *m_spacer = nullptr;
  QList<QAction *> m_awaydat;  // element 0 is "Be Right Back.."
  QMenu *m_awayDropDown = nullptr;
  QToolBar *m_toolbar = nullptr;
  QAction *m_showads = nullptr;
  QAction *m_mnuToolbar = nullptr;
  QAction *m_playsounds = nullptr;
  QList<QPixmap> m_smileys;
  int m_trayImage = 0;
};
