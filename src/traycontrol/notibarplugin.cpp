/*
 * Gives each Traylet a backend of its own, and asks a temporary one whether there is a tray.
 */
#include "traycontrol/notibarplugin.h"

#include "traycontrol/traylet.h"

QObject *NotibarPlugin::createTraylet(QObject *parent) {
  return new Traylet(createTrayBackend(), parent);
}

bool NotibarPlugin::trayAvailable() const {
  return createTrayBackend()->trayAvailable();
}
