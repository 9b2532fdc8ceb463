// A library that speaks the tray interface but names another prog id: hosts
// must refuse it before running any of its code.
#include "traycontrol/windows/notibarfactory.h"

#include <cstdlib>

class OtherProgIdPlugin : public QObject, public NotibarFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID NOTIBAR_FACTORY_IID FILE "otherprogid.json")
  Q_INTERFACES(NotibarFactory)

 public:
  OtherProgIdPlugin() { std::abort(); }
  QObject *createTraylet(QObject *parent) override { return new QObject(parent); }
  bool trayAvailable() const override { return true; }
};

#include "otherprogid.moc"
