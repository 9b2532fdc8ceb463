// The floor for start-up: a Qt program that shows one empty dialog and
// waits. The start-up benchmark runs it beside the real program.
#include <QApplication>
#include <QDialog>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Empty"));
  dialog.resize(320, 200);
  dialog.show();
  return app.exec();
}
