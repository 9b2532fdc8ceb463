#include "connection/chatlogin.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Tavemo"));
  QApplication::setApplicationName(QStringLiteral("Tavemo"));
  // The program ends only through its exit path, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  ChatLogin login;
  QObject::connect(&login, &ChatLogin::closeRequested, &app, &QApplication::quit);
  login.show();
  return app.exec();
}
