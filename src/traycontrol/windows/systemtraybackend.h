/*
 * Puts the control's icon in the desktop's tray and reports clicks on it as mouse events.
 */
#pragma once

#include "traycontrol/windows/traybackend.h"

#include <QSystemTrayIcon>

// The desktop's notification area through QSystemTrayIcon.
class SystemTrayBackend : public TrayBackend {
  Q_OBJECT

 public:
  explicit SystemTrayBackend(QObject *parent = nullptr);

  void notify(Op op, const TrayRecord &record) override;
  bool trayAvailable() const override;

 private:
  QSystemTrayIcon m_icon;
  // True from Add to Delete, even while the icon stays hidden for want of a picture.
  bool m_added = false;
};
