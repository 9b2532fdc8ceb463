/*
 * Returns the X connection that Qt opened, once the platform name shows that xcb is in use.
 */
#include "foundation/windows/xconnection.h"

#include <QGuiApplication>

xcb_connection_t *QtXConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}
