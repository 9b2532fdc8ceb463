#pragma once

#include "traycontrol/windows/notibarfactory.h"

#include <QObject>

// The library's one exported object: makes Traylet controls.
class NotibarPlugin : public QObject, public NotibarFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID NOTIBAR_FACTORY_IID FILE "notibar.json")
  Q_INTERFACES(NotibarFactory)

 public:
  QObject *createTraylet(QObject *parent) override;
  bool trayAvailable() const override;
};
