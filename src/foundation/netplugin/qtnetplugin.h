#pragma once

#include "foundation/netlibrary.h"

#include <QObject>

// The network library's one exported object: Qt Network's sockets and
// listeners, and web requests through libcurl (CurlGet).
class QtNetPlugin : public QObject, public NetFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TAVEMO_NET_FACTORY_IID)
  Q_INTERFACES(NetFactory)

 public:
  NetSocket *createSocket(QObject *parent) override;
  NetListener *createListener(QObject *parent) override;
  HttpClient *createHttpClient(bool direct, QObject *parent) override;
};
