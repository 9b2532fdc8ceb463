// notibar-demo [library]: loads the tray library (by default the one beside
// this program), shows its icon and prints every event it raises. Commands,
// one per line on standard input:
//   show | anim | delete | tip TEXT | delay MS | animate on|off
//   click trigger|double|context|middle   (the fake tray only: NOTIBAR_TRAY=fake)
//   quit                                   (also at the end of the input)
#include "traycontrol/windows/notibarfactory.h"

#include <QApplication>
#include <QDir>
#include <QMetaMethod>
#include <QPluginLoader>
#include <QSocketNotifier>

#include <unistd.h>
#include <cstdio>

namespace {

// Drives a tray plugin purely through Qt's meta-object system: methods, properties and signals are
// reached by name, so the control's class is not needed here. The plugin's metadata is checked
// first, then the factory makes the control, and its signals whose names start with "Icon" are
// tied to EventPrinter. Standard input is read from the event loop, cut into lines and passed to
// runCommand. The loop ends on quit or at the end of the input, and the control is deleted after
// that.
void say(const QString &line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// Prints the control's events by their names.
class EventPrinter : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  // Works only as a slot, because sender() and senderSignalIndex() have a meaning only while a
  // signal is being delivered. The index finds the signal's name, so one slot can serve all the
  // events.
  void print() {
    say(QStringLiteral("event ") +
        QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
  }
  void printTray(const QString &line) { say(QStringLiteral("tray ") + line); }
};

// Splits at the first space only: "tip Hello big world" gives the command "tip" and the argument
// "Hello big world". An empty line does nothing.
void runCommand(QObject *control, const QString &line) {
  const QString command = line.section(QLatin1Char(' '), 0, 0);
  const QString argument = line.section(QLatin1Char(' '), 1);
  if (command == QStringLiteral("show")) {
    QMetaObject::invokeMethod(control, "ShowNormalIcon");
  } else if (command == QStringLiteral("anim")) {
    QMetaObject::invokeMethod(control, "ShowAnimIcon");
  } else if (command == QStringLiteral("delete")) {
    QMetaObject::invokeMethod(control, "DeleteIcon");
  } else if (command == QStringLiteral("tip")) {
    control->setProperty("IconText", argument);
  } else if (command == QStringLiteral("delay")) {
    // Text that is not a number turns into 0.
    control->setProperty("AnimDelay", argument.toInt());
  } else if (command == QStringLiteral("animate")) {
    // Any argument other than "on", even none, switches the animation off.
    control->setProperty("Animating", argument == QStringLiteral("on"));
  } else if (command == QStringLiteral("click")) {
    // The order matters, since the position is the number sent to the fake tray: it follows
    // QSystemTrayIcon::ActivationReason, so "context" is 1 and "trigger" is 3.
    static const QStringList reasons = {"unknown", "context", "double", "trigger", "middle"};
    QObject *fake = control->findChild<QObject *>(QStringLiteral("NotibarFakeTray"));
    if (!fake || !reasons.contains(argument))
      say(QStringLiteral("cannot click: needs NOTIBAR_TRAY=fake and trigger, double, context or middle"));
    else
      QMetaObject::invokeMethod(fake, "activate", Q_ARG(int, int(reasons.indexOf(argument))));
  } else if (command == QStringLiteral("quit")) {
    QCoreApplication::quit();
  } else if (!command.isEmpty()) {
    say(QStringLiteral("unknown command: ") + command);
  }
}

}  // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  // The program lives by its tray icon and its input, so closing a window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  const QStringList args = QCoreApplication::arguments();
  const QString path =
      args.size() > 1 ? args[1] : QDir(QCoreApplication::applicationDirPath()).filePath("libnotibar.so");

  QPluginLoader loader(path);
  // Qt reads the metadata without loading the library, so one with the wrong prog id is turned
  // away before its code runs.
  const QJsonObject meta = loader.metaData();
  if (!notibarProgIdMatches(meta)) {
    say(QStringLiteral("refused %1: prog id \"%2\", not \"%3\"")
            .arg(path,
                 meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("ProgId")).toString(),
                 QLatin1String(kNotibarProgId)));
    return 2;
  }
  // instance() loads the library and gives null on failure. The cast passes null on and also gives
  // null for a plugin of another type, so one test covers both.
  auto *factory = qobject_cast<NotibarFactory *>(loader.instance());
  if (!factory) {
    say(QStringLiteral("cannot load %1: %2").arg(path, loader.errorString()));
    return 2;
  }
  QObject *control = factory->createTraylet(&app);
  say(QStringLiteral("loaded %1 from %2, %3")
          .arg(QLatin1String(kNotibarProgId), path,
               factory->trayAvailable() ? QStringLiteral("tray available")
                                        : QStringLiteral("no tray available")));

  EventPrinter printer;
  const QMetaObject *theirs = control->metaObject();
  const QMetaMethod print = printer.metaObject()->method(printer.metaObject()->indexOfSlot("print()"));
  // Starts at 0 so that inherited signals are looked at too. A signal with arguments can still
  // connect to print(), which takes none.
  for (int i = 0; i < theirs->methodCount(); ++i) {
    const QMetaMethod m = theirs->method(i);
    if (m.methodType() == QMetaMethod::Signal && m.name().startsWith("Icon"))
      QObject::connect(control, m, &printer, print);
  }
  if (QObject *fake = control->findChild<QObject *>(QStringLiteral("NotibarFakeTray")))
    QObject::connect(fake, SIGNAL(logged(QString)), &printer, SLOT(printTray(QString)));

  // Set only after the connections are made, so events raised by these first steps are printed as
  // well.
  control->setProperty("IconText", QStringLiteral("Notibar demo"));
  QMetaObject::invokeMethod(control, "ShowNormalIcon");

  // Keeps bytes until their line is complete. If a read brings "show" with its newline and then
  // "ti", show runs and "ti" waits for the rest.
  QByteArray pending;
  QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero is the end of the input and a negative value an error. The notifier is switched off
    // because a descriptor at its end stays readable and would fire again and again.
    if (got <= 0) {
      notifier.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(chunk, got);
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
      pending.remove(0, end + 1);
      runCommand(control, line);
    }
  });

  const int code = app.exec();
  // Deleted while the application and the printer still exist. Deleting it also takes it off the
  // application's list of children, so it is not freed twice.
  delete control;  // takes the icon away
  return code;
}

#include "main.moc"
