#include "app/startup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tavemo"));
  QApplication::setApplicationName(QStringLiteral("Tavemo"));
  // The program ends only through its exit path, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  Startup startup;
  QObject::connect(&startup, &Startup::ended, &app, &QApplication::exit, Qt::QueuedConnection);
  QTimer::singleShot(0, &startup, &Startup::Main);
  return app.exec();
}
