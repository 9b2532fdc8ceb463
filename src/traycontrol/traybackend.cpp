/*
 * Translates desktop clicks into the control's mouse events and picks the notification area by the
 * environment, falling back on the kind of application object.
 */
#include "traycontrol/traybackend.h"

#include "traycontrol/faketraybackend.h"
#include "traycontrol/systemtraybackend.h"

#include <QApplication>

QList<TrayMouseEvent> mouseEventsFor(TrayActivation reason) {
  switch (reason) {
    case TrayActivation::Trigger:
      return {TrayMouseEvent::LeftDown, TrayMouseEvent::LeftUp};
    case TrayActivation::DoubleClick:
      return {TrayMouseEvent::LeftDouble};
    case TrayActivation::Context:
      return {TrayMouseEvent::RightDown, TrayMouseEvent::RightUp};
    case TrayActivation::MiddleClick:
    case TrayActivation::Unknown:
      break;
  }
  return {};
}

std::unique_ptr<TrayBackend> createTrayBackend() {
  const QByteArray choice = qgetenv("NOTIBAR_TRAY");
  if (choice == "fake") return std::make_unique<FakeTrayBackend>(true);
  // "fake" is looked at before this, so it works without a QApplication too; QSystemTrayIcon needs
  // one, which a plain QCoreApplication is not.
  if (choice == "none" || !qobject_cast<QApplication *>(QCoreApplication::instance()))
    return std::make_unique<FakeTrayBackend>(false);
  return std::make_unique<SystemTrayBackend>();
}
