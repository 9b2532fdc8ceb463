/*
 * Hands each new control its own backend; trayAvailable() makes one just to ask it, and drops it
 * on return.
 */
#include "traycontrol/windows/notibarplugin.h"

#include "traycontrol/windows/traylet.h"

QObject *NotibarPlugin::createTraylet(QObject *parent) {
  return new Traylet(createTrayBackend(), parent);
}

bool NotibarPlugin::trayAvailable() const {
  return createTrayBackend()->trayAvailable();
}
