/*
 * Carries the control's add, modify and delete calls over to a QSystemTrayIcon, and its
 * activations back as mouse events. Adding and becoming visible are separate here: m_added
 * remembers that the control wants an icon, and the icon is shown once it has a picture as well.
 */
#include "traycontrol/windows/systemtraybackend.h"

#include "foundation/windows/plaintext.h"
#include "traycontrol/tipfield.h"

// The activation handler casts Qt's reason straight to TrayActivation; these stop the build if the
// numbers ever differ.
static_assert(int(TrayActivation::Unknown) == QSystemTrayIcon::Unknown);
static_assert(int(TrayActivation::Context) == QSystemTrayIcon::Context);
static_assert(int(TrayActivation::DoubleClick) == QSystemTrayIcon::DoubleClick);
static_assert(int(TrayActivation::Trigger) == QSystemTrayIcon::Trigger);
static_assert(int(TrayActivation::MiddleClick) == QSystemTrayIcon::MiddleClick);

SystemTrayBackend::SystemTrayBackend(QObject *parent) : TrayBackend(parent), m_icon(this) {
  connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    for (TrayMouseEvent event : mouseEventsFor(static_cast<TrayActivation>(reason)))
      Q_EMIT mouseEvent(static_cast<int>(event));
  });
}

void SystemTrayBackend::notify(Op op, const TrayRecord &record) {
  switch (op) {
    case Op::Add:
    case Op::Modify:
      // Add with a null picture sets only this flag; a later Modify with a picture then shows the
      // icon. Modify without an Add before it stores picture and tip but shows nothing.
      if (op == Op::Add) m_added = true;
      m_icon.setIcon(record.icon);
      m_icon.setToolTip(plainToolTip(TipField::shown(record.tip)));
      // An icon added without a picture holds its place until it gets one;
      // modifying an icon that is not there changes nothing on screen.
      if (m_added && !record.icon.isNull() && !m_icon.isVisible()) m_icon.show();
      break;
    case Op::Delete:
      // Cleared so that a Modify after the removal does not bring the icon back.
      m_added = false;
      m_icon.hide();
      break;
  }
}

bool SystemTrayBackend::trayAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}
