#pragma once

#include "mainwindow/windows/traylethost.h"

#include <QObject>
#include <QString>

#include <optional>

// The program's notification-area icon, there from start-up to exit whether
// or not the main window has been made yet: the picture and tip asked for so
// far (kept until the tray library loads), and the window that last had the
// focus, which decides what a left click on the icon does.
class MainTray : public QObject {
  Q_OBJECT
 public:
  explicit MainTray(QObject *parent = nullptr);

  // Loads the tray library and shows the picture and text asked for so far;
  // the first use of host() loads it too.
  void LoadTray();
  bool trayLoaded() const { return m_host.isLoaded(); }
  TrayletHost &host();

  // Tray picture 1 to 4: logged off or on, login or main window shown or hidden.
  void ShowTrayImage(int image);
  int trayImage() const { return m_image; }
  void SetTrayText(const QString &text);
  void DeleteIcon();
  // The window that last had the focus, as decimal text; "0" for none.
  QString lastActive() const { return m_lastActive; }

 Q_SIGNALS:
  void leftDown();
  void rightUp();

 private:
  TrayletHost m_host{this};
  QString m_lastActive;
  int m_image = 0;
  bool m_tried = false;
  bool m_iconShown = false;  // until DeleteIcon
  std::optional<QString> m_text;
};
