// The floor for start-up: a Qt program that shows one empty dialog and
// waits. With --text the dialog shows one line of text, which is what
// starts the font system. The start-up benchmark runs it beside the program.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Empty"));
  if (QApplication::arguments().contains(QStringLiteral("--text"))) {
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Tavemo Chat Login."), &dialog));
  }
  dialog.resize(320, 200);
  dialog.show();
  return app.exec();
}
