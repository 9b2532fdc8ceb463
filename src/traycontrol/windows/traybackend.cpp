/*
 * Maps desktop clicks to the control's mouse events and decides which notification area the
 * control talks to. chosenBackend() makes that decision for both createTrayBackend() and
 * trayBackendAvailable(), so the two agree as long as the environment and the application object
 * stay the same.
 */
#include "traycontrol/windows/traybackend.h"

#include "traycontrol/windows/faketraybackend.h"
#include "traycontrol/windows/systemtraybackend.h"

#include <QApplication>

QList<TrayMouseEvent> mouseEventsFor(TrayActivation reason) {
  switch (reason) {
    case TrayActivation::Trigger:
      return {TrayMouseEvent::LeftDown, TrayMouseEvent::LeftUp};
    case TrayActivation::DoubleClick:
      return {TrayMouseEvent::LeftDouble};
    case TrayActivation::Context:
      return {TrayMouseEvent::RightDown, TrayMouseEvent::RightUp};
    // The control has no event for a middle click, so these give an empty list and nothing is
    // raised.
    case TrayActivation::MiddleClick:
    case TrayActivation::Unknown:
      break;
  }
  return {};
}

namespace {

enum class Choice { Fake, NoTray, System };

// Reads the environment afresh on each call. "fake" wins even without a QApplication; any value
// other than "fake" and "none" counts as unset.
Choice chosenBackend() {
  const QByteArray choice = qgetenv("NOTIBAR_TRAY");
  if (choice == "fake") return Choice::Fake;
  if (choice == "none" || !qobject_cast<QApplication *>(QCoreApplication::instance())) return Choice::NoTray;
  return Choice::System;
}

}  // namespace

std::unique_ptr<TrayBackend> createTrayBackend() {
  switch (chosenBackend()) {
    case Choice::Fake:
      return std::make_unique<FakeTrayBackend>(true);
    case Choice::NoTray:
      return std::make_unique<FakeTrayBackend>(false);
    case Choice::System:
      break;
  }
  return std::make_unique<SystemTrayBackend>();
}

// Answers without building a backend, so no tray icon object is made just to ask. Each case must
// match what the backend made for it in createTrayBackend() would report.
bool trayBackendAvailable() {
  switch (chosenBackend()) {
    case Choice::Fake:
      return true;
    case Choice::NoTray:
      return false;
    case Choice::System:
      break;
  }
  return QSystemTrayIcon::isSystemTrayAvailable();
}
