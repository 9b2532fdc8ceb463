#include "app/startup.h"
#include "foundation/processend.h"

#include <QApplication>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

// The program, up to the end of its own objects.
int run(int argc, char *argv[]) {
  // The font configuration takes a few milliseconds to read; it is read
  // while the application object connects to the display, so the login
  // window finds it ready. Fontconfig keeps one configuration for the
  // process, whoever loads it.
  std::thread fontConfig([] { FcInit(); });
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tavemo"));
  QApplication::setApplicationName(QStringLiteral("Tavemo"));
  // The program ends only through its exit path, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  Startup startup;
  QObject::connect(&startup, &Startup::ended, &app, &QApplication::exit, Qt::QueuedConnection);
  QTimer::singleShot(0, &startup, &Startup::Main);
  const int code = app.exec();
  fontConfig.join();
  return code;
}

}  // namespace

int main(int argc, char *argv[]) {
  return processend::finish(run(argc, argv));
}
