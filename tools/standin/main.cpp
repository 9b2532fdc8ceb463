// tavemo-standin: the development chat server on 127.0.0.1.

#include "standinserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <functional>

namespace {

// The handler writes to end 1 and the event loop reads from end 0. They are global because a
// signal handler receives nothing but the signal's number.
int g_signalPipe[2] = {-1, -1};

// Only a write is safe inside a signal handler; the event loop does the rest.
void onSignal(int signal) {
  // The byte carries the signal's number, by which the reader tells SIGUSR1 from the two that end
  // the server.
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the server; SIGUSR1 calls `cut`, where given.
bool watchSignals(QCoreApplication &app, std::function<void()> cut) {
  // The pair has to exist before the handlers are installed below, or an early signal would write
  // to descriptor -1.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return false;
  auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
  // cut is copied into the lambda, not moved, because the last statement of this function still
  // tests it.
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, cut] {
    char byte = 0;
    // Takes one byte per activation. If several signals are waiting, the notifier fires again for
    // the rest.
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
    if (byte == SIGUSR1) {
      if (cut) cut();
      return;
    }
    // The loop is about to end, so further signals are left unread while the server shuts down.
    notifier->setEnabled(false);
    QCoreApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // System calls that can be resumed go on after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  // Without cut, SIGUSR1 keeps its default action, which ends the process at once.
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0 &&
         (!cut || ::sigaction(SIGUSR1, &action, nullptr) == 0);
}

}  // namespace

// Reads the options into config, builds the server from it, then runs until a signal ends the
// loop. A bad option value returns 2, a failure to start returns 1, and otherwise the event loop's
// own code is returned.
int main(int argc, char **argv) {
  // Qt's own event loop rather than GLib's: GLib walks a list of every socket
  // to add or remove one, so a crowd arriving or leaving at once held the
  // loop for each of its members in turn.
  qputenv("QT_NO_GLIB", "1");
  // The application creates its event dispatcher here, so the variable above has to be set before
  // this line.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tavemo-standin"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Development chat server for Tavemo. Listens on 127.0.0.1 only.\n"
                     "Demo accounts (created with a new data folder): Alice/alice-pass, Bob/bob-pass,\n"
                     "Carol/carol-pass, Admin/admin-pass."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Port to listen on (0: any free port)."),
                                      QStringLiteral("port"), QStringLiteral("5678"));
  const QCommandLineOption pingOption(QStringLiteral("ping-interval"),
                                      QStringLiteral("Seconds between pings to each member."),
                                      QStringLiteral("seconds"), QStringLiteral("60"));
  // The default comes from StandinConfig itself, so the help text and the configuration can't
  // drift apart; max-per-address does the same.
  const QCommandLineOption pingMissesOption(
      QStringLiteral("ping-misses"),
      QStringLiteral("Pings a member may leave unanswered in a row before it is signed off."),
      QStringLiteral("n"), QString::number(StandinConfig{}.pingMisses));
  const QCommandLineOption dataOption(QStringLiteral("data"),
                                      QStringLiteral("Folder of the accounts file (created when missing)."),
                                      QStringLiteral("folder"), QStringLiteral("standin-data"));
  const QCommandLineOption logOption(QStringLiteral("log"),
                                     QStringLiteral("Print every frame in and out (passwords hidden)."));
  const QCommandLineOption seedOption(QStringLiteral("table-seed"),
                                      QStringLiteral("Deck order of the tables (0: new every run)."),
                                      QStringLiteral("seed"), QStringLiteral("0"));
  const QCommandLineOption handPauseOption(QStringLiteral("hand-pause"),
                                           QStringLiteral("Milliseconds between a table's hands."),
                                           QStringLiteral("ms"), QStringLiteral("4000"));
  const QCommandLineOption webOption(
      QStringLiteral("web-port"),
      QStringLiteral("Also serve the help, news and ads pages and sample weather and radio replies over\n"
                     "HTTP on this port (0: any free port)."),
      QStringLiteral("port"));
  const QCommandLineOption hostileOption(
      QStringLiteral("hostile"),
      QStringLiteral("Test the client: every member who joins a room gets script, forged links, remote\n"
                     "pictures, names that climb out of folders, oversize and cut-short messages."));
  const QCommandLineOption perAddressOption(
      QStringLiteral("max-per-address"),
      QStringLiteral("Connections not signed on that one address may hold at once; the oldest makes room."),
      QStringLiteral("n"), QString::number(StandinConfig{}.maxPerAddress));
  const QCommandLineOption joinDelayOption(
      QStringLiteral("join-delay"),
      QStringLiteral("Test the client: answer room and table joins this many milliseconds late."),
      QStringLiteral("ms"), QStringLiteral("0"));
  const QCommandLineOption unansweredOption(
      QStringLiteral("unanswered"),
      QStringLiteral("Test the client: never answer the member's joins and creations of the place\n"
                     "(room or table); may be given again."),
      QStringLiteral("nick:place"));
  const QCommandLineOption cutOption(
      QStringLiteral("cut-on-usr1"),
      QStringLiteral("Test the client: at SIGUSR1, send every member the first half of a frame and die at\n"
                     "once, as a server killed in the middle of a frame."));
  parser.addOptions({portOption, pingOption, pingMissesOption, dataOption, logOption, seedOption,
                     handPauseOption, webOption, hostileOption, perAddressOption, joinDelayOption,
                     unansweredOption, cutOption});
  // Handles --help and unknown options by itself: it prints its text and ends the process, so
  // nothing below runs.
  parser.process(app);

  QTextStream err(stderr);
  bool ok = false;
  StandinConfig config;
  // Text that isn't a number, or a negative one, clears ok. The bound is tested before the cast to
  // 16 bits, where 65536 would become 0 and so mean any free port.
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    err << "tavemo-standin: bad port " << parser.value(portOption) << '\n';
    return 2;
  }
  config.port = static_cast<quint16>(port);
  // Fractions are allowed: 0.5 gives 500 ms. The upper bound is one day, 86400000 ms, which still
  // fits an int.
  const double seconds = parser.value(pingOption).toDouble(&ok);
  if (!ok || seconds <= 0 || seconds > 86400) {
    err << "tavemo-standin: bad ping interval " << parser.value(pingOption) << '\n';
    return 2;
  }
  // A tiny interval such as 0.0001 s rounds to 0 ms, so it is raised to 1.
  config.pingIntervalMs = qMax(1, qRound(seconds * 1000));
  config.pingMisses = parser.value(pingMissesOption).toInt(&ok);
  if (!ok || config.pingMisses < 1) {
    err << "tavemo-standin: bad ping misses " << parser.value(pingMissesOption) << '\n';
    return 2;
  }
  config.dataDir = parser.value(dataOption);
  // A failed conversion also yields 0, which is a valid seed with a meaning of its own, so only ok
  // tells the two apart.
  config.tables.seed = parser.value(seedOption).toUInt(&ok);
  if (!ok) {
    err << "tavemo-standin: bad table seed " << parser.value(seedOption) << '\n';
    return 2;
  }
  // From no pause at all up to one hour.
  const int pause = parser.value(handPauseOption).toInt(&ok);
  if (!ok || pause < 0 || pause > 3600000) {
    err << "tavemo-standin: bad hand pause " << parser.value(handPauseOption) << '\n';
    return 2;
  }
  config.tables.handPauseMs = pause;
  // This option has no default: leaving it out keeps the configured webPort untouched, while
  // giving 0 asks for any free port.
  if (parser.isSet(webOption)) {
    const uint web = parser.value(webOption).toUInt(&ok);
    if (!ok || web > 65535) {
      err << "tavemo-standin: bad web port " << parser.value(webOption) << '\n';
      return 2;
    }
    config.webPort = static_cast<int>(web);
  }

  config.hostile = parser.isSet(hostileOption);
  config.maxPerAddress = parser.value(perAddressOption).toInt(&ok);
  if (!ok || config.maxPerAddress < 1) {
    err << "tavemo-standin: bad connection bound " << parser.value(perAddressOption) << '\n';
    return 2;
  }

  config.joinDelayMs = parser.value(joinDelayOption).toInt(&ok);
  if (!ok || config.joinDelayMs < 0 || config.joinDelayMs > 600000) {
    err << "tavemo-standin: bad join delay " << parser.value(joinDelayOption) << '\n';
    return 2;
  }

  // values returns each use of a repeated option, where value would give only the last.
  for (const QString &pair : parser.values(unansweredOption)) {
    if (!pair.contains(u':')) {
      err << "tavemo-standin: bad unanswered place " << pair << " (nick:place)\n";
      return 2;
    }
    // Case is folded, so "Alice:Lobby" is kept as "alice:lobby"; a lookup has to fold its key in
    // the same way.
    config.unanswered.insert(pair.toCaseFolded());
  }

  StandinServer server(config);
  // Handlers go in before the server starts, and a signal that comes early waits in the socket
  // pair until the loop runs. The lambda refers to server, which is destroyed before app and its
  // notifier; that holds because the notifier fires only inside the event loop, which has ended by
  // then.
  if (!watchSignals(app, parser.isSet(cutOption) ? std::function<void()>([&server] { server.cutMidFrame(); })
                                                 : std::function<void()>())) {
    err << "tavemo-standin: cannot watch for signals\n";
    return 1;
  }
  // Set before start, so the first connection's frames are logged as well. Qt::endl flushes each
  // line, which keeps the log current even when it goes to a pipe.
  if (parser.isSet(logOption)) {
    server.setFrameLog([](const QString &line) {
      QTextStream out(stdout);
      out << line << Qt::endl;
    });
  }
  QString error;
  if (!server.start(&error)) {
    err << "tavemo-standin: " << error << '\n';
    return 1;
  }
  {
    QTextStream out(stdout);
    // The port is asked of the server, not of config: with 0 requested, the real number is known
    // only after start.
    out << "tavemo-standin listening on 127.0.0.1:" << server.port() << " (data: " << config.dataDir << ")"
        << Qt::endl;
    if (server.webPort()) out << "tavemo-standin web pages on 127.0.0.1:" << server.webPort() << Qt::endl;
    // hostile() is null outside that mode, so it is tested before its port is read.
    if (server.hostile())
      out << "tavemo-standin hostile mode, trap on 127.0.0.1:" << server.hostile()->trapPort() << Qt::endl;
  }
  const int code = app.exec();
  // Runs after the loop has returned but while app still exists, for the server's sockets and
  // timers are Qt objects that rely on it.
  server.stop();
  QTextStream(stdout) << "tavemo-standin stopped" << Qt::endl;
  return code;
}
