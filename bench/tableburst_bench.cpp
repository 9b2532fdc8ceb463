// A burst of table frames through the client as the program runs it: 3,000
// hands of nine frames each (27,000) written to the client's socket at once
// by a loopback server in a process of its own, as the chat server is, then
// a ping, four times over on the same client.
// A client's figure is the frames per second up to the answer to each
// ping, the median of its four bursts. Clients with sounds on and with
// sounds off take turns (on, off, on, off ...): the on/off ratio of each
// pair is taken, and their median is reported with their spread beside the
// goal of 80%, and the median of the sounds-on clients beside the goal of
// 3,000. On a busy machine a pair's figure swings with the load of the
// moment, so more pairs are run there, and a goal is judged once the pairs
// place its figure on one side of it (bench/burstverdict.h); the output says
// when they could not, and the machine's load before and after. The first
// sounds-on client also gives the threads started in its first burst and
// the memory when its first burst starts, when it is answered and when the
// last is: past the first burst (the media library loaded, the table's chat
// full) flat memory grows no more. Beside them, the UI thread's own figures
// a burst, sounds on and off: its time on a processor, waiting for one, and
// the times it was taken off one while it could run.
// The client is the program's, each in a process of its own as each
// member's program is (what one loaded for its sounds is not there for the
// next): its windows, its sounds (the media library built beside the
// program), its main window shown and its heap the program's (jemalloc),
// on an event loop that sleeps until something comes, on whichever
// processors the system gives it, as the program takes any.
// The sounds go to a real audio sink: a PulseAudio server of the run's own
// with one null sink, so that Qt takes its whole way to a device, as on a
// member's desktop, instead of stopping early for want of one; it logs
// nothing per stream, which would time the server, not the program. The
// table shows on an X display of the run's own (an Xvfb with the window
// manager the X11 tests use, openbox) with the pointer over it, as a
// member's table does: what a frame asks of the X server is timed too. What
// still differs from the real program is printed after the figures;
// bench/tableburst-real.sh times the real program's same burst.
#include "connection/framesplitter.h"
#include "connection/serverconnection.h"
#include "foundation/windows/pluginsoundplayer.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "support/scriptedserver.h"
#include "support/soundingclient.h"
#include "support/testhelpers.h"
#include "support/threadstarts.h"

#include "burstverdict.h"
#include "windowsbench.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using burstverdict::Spread;

constexpr int kHands = 3000;
constexpr int kFramesPerHand = 9;
constexpr double kGoalFramesPerSecond = 3000;
constexpr double kGoalOnVsOff = 0.8;
// The same burst again on the same client.
constexpr int kRounds = 4;

double residentMiB() {
  return double(statusBytes("VmRSS:")) / (1024.0 * 1024.0);
}

// Starts `argv` as a child that dies with the run; its pid, or -1.
pid_t startChild(const std::vector<std::string> &argv, const std::vector<std::string> &env = {}) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  // Xvfb tells of every display it finds taken on its way, openbox of
  // what its desktop lacks.
  const int quiet = ::open("/dev/null", O_WRONLY);
  if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
  if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
  for (const std::string &e : env) putenv(strdup(e.c_str()));
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// The run's audio server: `pulseaudio` with a null sink as its one device,
// its socket in a folder of its own, named to the program in PULSE_SERVER.
// The clients come and go, each in a process of its own; the server is
// stopped at the run's end, or ends by itself a minute after the last
// client left where the run could not stop it.
class NullSink {
 public:
  NullSink() {
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    m_server.setProcessEnvironment(env);
    m_server.setStandardErrorFile(log());
    m_server.setProgram(QStringLiteral("pulseaudio"));
    m_server.setArguments(
        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=%1").arg(kIdleSeconds),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("--log-level=notice"),
         QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=tavemo_bench")});
    qint64 pid = 0;
    if (!m_server.startDetached(&pid)) {
      m_error =
          QStringLiteral("pulseaudio did not start (scripts/setup installs it): ") + m_server.errorString();
      return;
    }
    // The server takes clients once its socket is there.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && waited.elapsed() < 10000 && ::kill(pid_t(pid), 0) == 0)
      QThread::msleep(25);
    if (!QFileInfo::exists(socket)) {
      m_error = QStringLiteral("pulseaudio did not open its socket; see ") + log();
      return;
    }
    m_pid = pid_t(pid);
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
  }
  ~NullSink() {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
  }
  NullSink(const NullSink &) = delete;
  NullSink &operator=(const NullSink &) = delete;

  QString error() const { return m_error; }
  // The streams the server has opened so far, or -1: the server numbers
  // them in order, so a probe stream's number is the count before it.
  int streams() const {
    QProcess probe;
    probe.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("-v")});
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains("Stream successfully created") && waited.elapsed() < 10000 &&
           probe.state() != QProcess::NotRunning) {
      probe.waitForReadyRead(100);
      said += probe.readAllStandardError();
    }
    int number = -1;
    if (said.contains("Stream successfully created")) {
      QProcess list;
      list.start(QStringLiteral("pactl"),
                 {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
      list.waitForFinished();
      // The probe came last: the burst's last sound may still be there.
      for (const QByteArray &line : list.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) number = std::max(number, line.split('\t').first().toInt());
    }
    probe.kill();
    probe.waitForFinished();
    return number;
  }

 private:
  QString log() const { return m_dir.filePath(QStringLiteral("pulseaudio.log")); }

  // Longer than a pair of clients takes on a busy machine.
  static constexpr int kIdleSeconds = 60;
  pid_t m_pid = -1;

  QTemporaryDir m_dir;
  QProcess m_server;
  QString m_error;
};

// The run's X display: an Xvfb with openbox, the window manager of the X11
// tests (tests/x11/withdesktop.sh), both ending with the run however it
// ends.
class OwnDesktop {
 public:
  OwnDesktop() {
    int pipe[2];
    if (::pipe(pipe) != 0) {
      m_error = "no pipe for Xvfb";
      return;
    }
    const pid_t xvfb = startChild(
        {"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ::close(pipe[1]);
    if (xvfb < 0) {
      m_error = "could not start Xvfb";
      ::close(pipe[0]);
      return;
    }
    // Xvfb writes its display's number once it takes clients.
    std::string number;
    pollfd in{pipe[0], POLLIN, 0};
    char c = 0;
    while (::poll(&in, 1, 10000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    if (number.empty()) {
      m_error = "Xvfb did not start (scripts/setup installs it)";
      return;
    }
    m_name = ":" + number;
    qputenv("DISPLAY", QByteArray::fromStdString(m_name));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // openbox runs its start-up command once it has taken the screen.
    const std::string home = m_home.path().toStdString();
    const std::string ready = home + "/wm-ready";
    const pid_t wm = startChild({"openbox", "--sm-disable", "--startup", "touch " + ready},
                                {"HOME=" + home, "DISPLAY=" + m_name});
    QElapsedTimer waited;
    waited.start();
    while (wm > 0 && !QFileInfo::exists(QString::fromStdString(ready)) && waited.elapsed() < 20000 &&
           ::kill(wm, 0) == 0)
      QThread::msleep(25);
    if (!QFileInfo::exists(QString::fromStdString(ready)))
      m_error = "openbox did not start (scripts/setup installs it)";
  }
  const std::string &name() const { return m_name; }
  const std::string &error() const { return m_error; }

 private:
  QTemporaryDir m_home;
  std::string m_name;
  std::string m_error;
};

// Started before the first sound, for the whole run.
std::unique_ptr<NullSink> &nullSinkSlot() {
  static std::unique_ptr<NullSink> sink;
  return sink;
}

NullSink &nullSink() {
  if (!nullSinkSlot()) nullSinkSlot() = std::make_unique<NullSink>();
  return *nullSinkSlot();
}

QByteArray fields(const QList<QByteArray> &parts) {
  return parts.join('\x01');
}

QByteArray card(int n) {
  return QByteArray::number(n % 52 + 1);
}

// A hand as the server sends it to a seated member: the deal, a raise and a
// call, the flop, turn and river, the pot and the winner.
QByteArray hand(int i) {
  const QByteArray t = "Table1";
  QByteArray out;
  out += ScriptedServer::frame(7, 11, t);
  out += ScriptedServer::frame(7, 6, fields({t, card(i), card(i + 1), "0", "1"}));
  out += ScriptedServer::frame(7, 9, fields({t, "20", "Bob", "Raise"}));
  out += ScriptedServer::frame(7, 9, fields({t, "20", "Me", "Call"}));
  out += ScriptedServer::frame(7, 7, fields({t, "1", card(i + 2), card(i + 3), card(i + 4)}));
  out += ScriptedServer::frame(7, 7, fields({t, "2", card(i + 5)}));
  out += ScriptedServer::frame(7, 7, fields({t, "3", card(i + 6)}));
  out += ScriptedServer::frame(7, 8, fields({t, "40"}));
  out += ScriptedServer::frame(7, 14, fields({t, "Bob wins 40 with a pair"}));
  return out;
}

// The chat server as the client meets it: on loopback, in a process of its
// own on any processor, as the real server is. Forked before the run starts
// a thread. It takes one client at a time (a new one replaces the last) and
// writes the table or the burst, as told over a pipe, as fast as the
// client's socket takes them; it tells of each client taken and each answer
// to a ping over another pipe, which the UI thread hears as an event.
class ServerProcess {
 public:
  // Orders, a byte each.
  static constexpr char kTable = 'T', kBurst = 'B';
  // What the server tells.
  static constexpr char kClient = 'C', kPong = 'P';

  ServerProcess() {
    int orders[2], told[2], port[2];
    if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(told, O_CLOEXEC) != 0 || ::pipe2(port, O_CLOEXEC) != 0)
      return;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      ::close(orders[1]);
      ::close(told[0]);
      ::close(port[0]);
      serve(orders[0], told[1], port[1]);
      _exit(0);
    }
    ::close(orders[0]);
    ::close(told[1]);
    ::close(port[1]);
    m_orders = orders[1];
    m_told = told[0];
    quint16 number = 0;
    pollfd in{port[0], POLLIN, 0};
    if (m_pid > 0 && ::poll(&in, 1, 10000) == 1 && ::read(port[0], &number, sizeof number) == sizeof number)
      m_port = number;
    ::close(port[0]);
  }
  // The server a client process was handed (handedOn()), or none.
  static std::unique_ptr<ServerProcess> attach(const QByteArray &handed) {
    const QList<QByteArray> f = handed.split(',');
    if (f.size() != 3) return nullptr;
    return std::unique_ptr<ServerProcess>(
        new ServerProcess(quint16(f[0].toUInt()), f[1].toInt(), f[2].toInt()));
  }
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  // For a client process: its port and pipes, which the process keeps
  // across its exec (handOn()).
  QByteArray handedOn() const {
    return QByteArray::number(m_port) + ',' + QByteArray::number(m_orders) + ',' + QByteArray::number(m_told);
  }
  // In a child about to exec: the pipes stay open in the program it runs.
  void handOn() const {
    for (int fd : {m_orders, m_told}) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
  }

  quint16 port() const { return m_port; }
  int clients() const { return m_clients; }
  int pingAnswers() const { return m_pings; }
  void order(char what) { (void)!::write(m_orders, &what, 1); }
  // The UI thread hears what the server tells from here on, and calls
  // `heard` after each.
  void listen(std::function<void()> heard) {
    m_heard = std::move(heard);
    if (m_notifier) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_told, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
      char said[256];
      const ssize_t n = ::read(m_told, said, sizeof said);
      for (ssize_t i = 0; i < n; ++i) {
        m_clients += said[i] == kClient;
        m_pings += said[i] == kPong;
      }
      if (m_heard) m_heard();
    });
  }

 private:
  // The server's own loop, in the child.
  static void serve(int orders, int told, int portPipe) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
      return;
    const quint16 port = ntohs(a.sin_port);
    if (::write(portPipe, &port, sizeof port) != sizeof port) return;
    ::close(portPipe);

    QByteArray burst;
    for (int i = 0; i < kHands; ++i) burst += hand(i);
    burst += ScriptedServer::frame(1, 10, "Ping");
    const QByteArray table = ScriptedServer::frame(7, 1, fields(SoundingClient::tableWithBob()));

    int client = -1;
    QByteArray out;
    qsizetype written = 0;
    FrameSplitter answers;
    for (;;) {
      pollfd fds[3] = {{orders, POLLIN, 0}, {listener, POLLIN, 0}, {client, short(POLLIN), 0}};
      if (client >= 0 && written < out.size()) fds[2].events |= POLLOUT;
      if (::poll(fds, client >= 0 ? 3 : 2, -1) < 0) continue;
      if (fds[0].revents) {
        char what = 0;
        if (::read(orders, &what, 1) != 1) return;  // the run ended
        out = out.mid(written) + (what == kTable ? table : burst);
        written = 0;
      }
      if (fds[1].revents & POLLIN) {
        const int next = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (next >= 0) {
          if (client >= 0) ::close(client);
          client = next;
          out.clear();
          written = 0;
          answers.reset();
          (void)!::write(told, &kClient, 1);
        }
        continue;
      }
      if (client < 0) continue;
      if (fds[2].revents & POLLOUT) {
        const ssize_t n = ::write(client, out.constData() + written, size_t(out.size() - written));
        if (n > 0) written += n;
      }
      if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
        char in[4096];
        const ssize_t n = ::read(client, in, sizeof in);
        if (n <= 0) {
          ::close(client);
          client = -1;
          continue;
        }
        answers.append(QByteArrayView(in, n));
        ServerPacket p;
        while (answers.next(p) == FrameSplitter::Status::Frame)
          if (p.type == 1 && p.subtype == 10) (void)!::write(told, &kPong, 1);
      }
    }
  }

  ServerProcess(quint16 port, int orders, int told) : m_orders(orders), m_told(told), m_port(port) {}

  pid_t m_pid = -1;
  int m_orders = -1, m_told = -1;
  quint16 m_port = 0;
  int m_clients = 0, m_pings = 0;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::function<void()> m_heard;
};

// Forked first thing in main, before any thread; in a client process, the
// one it was handed.
ServerProcess *&server() {
  static ServerProcess *s = nullptr;
  return s;
}

// One member's client with the program's sounds.
struct Client : SoundingClient {
  Client() : SoundingClient(std::make_unique<PluginSoundPlayer>()) { session.PacketTag = 20; }
};

// Runs the event loop as the program's runs, asleep until something comes,
// until `done` holds (asked at each word from the server and every 50 ms)
// or `timeoutMs` have passed.
bool waitFor(const std::function<bool()> &done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  const auto check = [&] {
    if (done()) loop.quit();
  };
  server()->listen(check);
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, check);
  tick.start(50);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  server()->listen({});
  return done();
}

// The UI thread's own figures so far: its time on a processor and waiting
// for one (ms), and the times it was taken off one while it could run.
struct UiThread {
  double runMs = 0, waitMs = 0;
  double preempted = 0;
  static UiThread now() {
    UiThread t;
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (stat.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> f = stat.readAll().split(' ');
      t.runMs = f.value(0).toDouble() / 1e6;
      t.waitMs = f.value(1).toDouble() / 1e6;
    }
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("nonvoluntary_ctxt_switches:")) t.preempted = line.mid(27).trimmed().toDouble();
    return t;
  }
  UiThread operator-(const UiThread &o) const {
    return {runMs - o.runMs, waitMs - o.waitMs, preempted - o.preempted};
  }
};

struct Burst {
  double seconds = 0;  // the median burst
  UiThread ui;         // the median burst's
  int threads = 0;
  double startMiB = 0;
  double firstMiB = 0;  // after the first burst
  double endMiB = 0;    // after the last round
  QString error;
};

// What the client's set-up may take, on a busy machine too.
constexpr int kSetUpMs = 30000;

Burst failed(const QString &why) {
  Burst b;
  b.error = why;
  return b;
}

// The bursts into a fresh client, its table open; in the client process.
Burst clientBursts(bool sounds) {
  Burst out;
  Client client;
  if (!sounds) client.settings.setCheck(&ChatSettings::Play, 0);
  // The member's main window is on screen, as once signed on.
  client.windows->main()->show();
  ServerProcess &server = *::server();
  const int clients = server.clients();
  client.net->connection.connectToServer(QStringLiteral("127.0.0.1"), server.port());
  if (!waitFor([&] { return server.clients() > clients; }, kSetUpMs))
    return failed(QStringLiteral("the client did not connect"));
  server.order(ServerProcess::kTable);
  if (!waitFor([&] { return !client.windows->loadedTables().isEmpty(); }, kSetUpMs))
    return failed(QStringLiteral("no table window"));
  // The pointer over the table, as the member's is while he plays.
  QWidget *table = client.windows->loadedTables().first();
  if (!waitFor(
          [&] { return table->isVisible() && table->windowHandle() && table->windowHandle()->isExposed(); },
          kSetUpMs))
    return failed(QStringLiteral("the table never showed"));
  QCursor::setPos(table->mapToGlobal(table->rect().center()));
  if (!waitFor([&] { return table->underMouse(); }, kSetUpMs))
    return failed(QStringLiteral("the pointer never came over the table"));

  out.startMiB = residentMiB();
  const int threads = threadStarts();
  const int pings = server.pingAnswers();
  std::vector<std::pair<double, UiThread>> rounds;
  for (int round = 1; round <= kRounds; ++round) {
    const UiThread before = UiThread::now();
    QElapsedTimer clock;
    clock.start();
    server.order(ServerProcess::kBurst);
    if (!waitFor([&] { return server.pingAnswers() >= pings + round; }, 600000))
      return failed(QStringLiteral("no answer to the ping"));
    rounds.push_back({clock.nsecsElapsed() / 1e9, UiThread::now() - before});
    if (round == 1) {
      out.threads = threadStarts() - threads;
      out.firstMiB = residentMiB();
    }
  }
  std::sort(rounds.begin(), rounds.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  out.seconds = (rounds[(kRounds - 1) / 2].first + rounds[kRounds / 2].first) / 2;
  out.ui = rounds[(kRounds - 1) / 2].second;
  out.endMiB = residentMiB();
  return out;
}

// The argument that makes this program a client process, "on" or "off"
// after it; the server it was handed is in this variable.
constexpr char kClientArgument[] = "--tableburst-client";
constexpr char kServerVariable[] = "TAVEMO_TABLEBURST_SERVER";

// A client process's figures, a line on its standard output.
QByteArray said(const Burst &b) {
  if (!b.error.isEmpty()) return "error " + b.error.toUtf8();
  return QByteArray::fromStdString(std::to_string(b.seconds) + ' ' + std::to_string(b.ui.runMs) + ' ' +
                                   std::to_string(b.ui.waitMs) + ' ' + std::to_string(b.ui.preempted) + ' ' +
                                   std::to_string(b.threads) + ' ' + std::to_string(b.startMiB) + ' ' +
                                   std::to_string(b.firstMiB) + ' ' + std::to_string(b.endMiB));
}

Burst heard(const QByteArray &line) {
  if (line.startsWith("error ")) return failed(QString::fromUtf8(line.mid(6)));
  const QList<QByteArray> f = line.trimmed().split(' ');
  if (f.size() != 8) return failed(QStringLiteral("the client said: ") + QString::fromUtf8(line));
  Burst b;
  b.seconds = f[0].toDouble();
  b.ui = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
  b.threads = f[4].toInt();
  b.startMiB = f[5].toDouble();
  b.firstMiB = f[6].toDouble();
  b.endMiB = f[7].toDouble();
  return b;
}

// The bursts into a fresh client in a process of its own, as each member's
// program is: what one client loaded (the media library, its audio
// connection) is not there for the next.
Burst burst(bool sounds) {
  QProcess client;
  client.setProgram(QCoreApplication::applicationFilePath());
  client.setArguments(
      {QString::fromLatin1(kClientArgument), sounds ? QStringLiteral("on") : QStringLiteral("off")});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kServerVariable), QString::fromLatin1(server()->handedOn()));
  client.setProcessEnvironment(env);
  client.setChildProcessModifier([] { server()->handOn(); });
  client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  client.start();
  if (!client.waitForFinished(900000)) {
    client.kill();
    client.waitForFinished();
    return failed(QStringLiteral("the client process did not end"));
  }
  const QByteArray out = client.readAllStandardOutput().trimmed();
  if (out.isEmpty())
    return failed(QStringLiteral("the client process ended without its figures (exit code %1)")
                      .arg(client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1));
  return heard(out.split('\n').last());
}

// The machine's load over the last minute, or -1 where it cannot be read.
double loadNow() {
  double load = -1;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// What the run found, for the lines after the table.
struct Summary {
  std::vector<double> on, off, ratios;  // frames a second; each pair's on/off
  std::vector<UiThread> uiOn, uiOff;
  double loadBefore = -1, loadAfter = -1;
};
Summary &summary() {
  static Summary s;
  return s;
}

void BM_TableBurst(benchmark::State &state) {
  if (!nullSink().error().isEmpty()) {
    state.SkipWithError(qPrintable(nullSink().error()));
    return;
  }
  constexpr double frames = kHands * kFramesPerHand;
  for (auto _ : state) {
    Summary s;
    s.loadBefore = loadNow();
    Burst first;
    int streams = -1;
    // Pairs until both goals are placed, or the most pairs the rule takes;
    // TAVEMO_BURST_PAIRS asks for so many, as bench/tableburst-real.sh does
    // to set one pair at a time beside the real program's.
    const int asked = qEnvironmentVariableIntValue("TAVEMO_BURST_PAIRS");
    for (int pair = 0; pair < (asked > 0 ? asked : burstverdict::kMostPairs); ++pair) {
      const int streamsBefore = pair == 0 ? nullSink().streams() : -1;
      const Burst on = burst(true);
      if (pair == 0) {
        const int streamsAfter = nullSink().streams();
        // Less the probe of the count before; -1 where a count failed.
        streams = streamsBefore < 0 || streamsAfter < 0 ? -1 : streamsAfter - streamsBefore - 1;
        first = on;
      }
      const Burst off = burst(false);
      for (const Burst *b : {&on, &off}) {
        if (!b->error.isEmpty()) {
          state.SkipWithError(qPrintable(b->error));
          return;
        }
      }
      s.on.push_back(frames / on.seconds);
      s.off.push_back(frames / off.seconds);
      s.ratios.push_back(off.seconds / on.seconds);
      s.uiOn.push_back(on.ui);
      s.uiOff.push_back(off.ui);
      if (asked <= 0 && burstverdict::placed(s.on, kGoalFramesPerSecond) &&
          burstverdict::placed(s.ratios, kGoalOnVsOff))
        break;
    }
    s.loadAfter = loadNow();
    const Spread on(s.on), ratio(s.ratios);
    state.SetIterationTime(frames / on.median);
    state.counters["frames_per_s"] = on.median;
    state.counters["goal_frames_per_s"] = kGoalFramesPerSecond;
    state.counters["sounds_off_frames_per_s"] = Spread(s.off).median;
    state.counters["on_vs_off"] = ratio.median;
    state.counters["on_vs_off_least"] = ratio.least;
    state.counters["on_vs_off_most"] = ratio.most;
    state.counters["pairs"] = double(s.ratios.size());
    state.counters["load_before"] = s.loadBefore;
    state.counters["load_after"] = s.loadAfter;
    state.counters["threads_started"] = first.threads;
    // The streams of every round of the first client with sounds on: each
    // file starts once in a turn of the client's event loop, and a turn ends
    // with its last sound.
    state.counters["sounds_through_sink"] = streams;
    state.counters["rss_start_MiB"] = first.startMiB;
    state.counters["rss_first_burst_MiB"] = first.firstMiB;
    state.counters["rss_end_MiB"] = first.endMiB;
    summary() = s;
  }
}

// Timed: the median client with sounds on, its median burst up to the
// answer to its ping.
BENCHMARK(BM_TableBurst)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The median of one of the UI thread's figures over the clients.
double uiMedian(const std::vector<UiThread> &clients, double UiThread::*figure) {
  std::vector<double> v;
  for (const UiThread &t : clients) v.push_back(t.*figure);
  return Spread(v).median;
}

void printSummary(const Summary &s) {
  if (s.ratios.empty()) return;
  const Spread on(s.on), off(s.off), ratio(s.ratios);
  const burstverdict::Load load{s.loadBefore, s.loadAfter, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))};
  const int pairs = static_cast<int>(s.ratios.size());
  std::printf(
      "\n%d hands in one write, painted on X with the pointer over the table; %d clients with sounds on "
      "and %d with sounds off by turns; the machine's load %.1f before, %.1f after, on %d processors:\n"
      "  sounds on:  median %.0f frames/s (clients %.0f to %.0f; goal >= %.0f, %s)\n"
      "  sounds off: median %.0f frames/s (clients %.0f to %.0f)\n"
      "  on as a share of off, each pair: median %.0f%% (pairs %.0f%% to %.0f%%; goal >= %.0f%%, %s)\n",
      kHands, pairs, pairs, s.loadBefore, s.loadAfter, load.cpus, on.median, on.least, on.most,
      kGoalFramesPerSecond, burstverdict::verdict(load, s.on, kGoalFramesPerSecond).c_str(), off.median,
      off.least, off.most, 100 * ratio.median, 100 * ratio.least, 100 * ratio.most, 100 * kGoalOnVsOff,
      burstverdict::verdict(load, s.ratios, kGoalOnVsOff).c_str());
  std::printf(
      "  the UI thread a burst (medians): sounds on %.0f ms on a processor, %.0f ms waiting for one, taken "
      "off one %.0f times; sounds off %.0f ms, %.0f ms, %.0f times\n",
      uiMedian(s.uiOn, &UiThread::runMs), uiMedian(s.uiOn, &UiThread::waitMs),
      uiMedian(s.uiOn, &UiThread::preempted), uiMedian(s.uiOff, &UiThread::runMs),
      uiMedian(s.uiOff, &UiThread::waitMs), uiMedian(s.uiOff, &UiThread::preempted));
  std::printf(
      "  unlike the real program: no sign-on (no keep-alive, no buddy list), the server sends only the "
      "table and the bursts. The real program's "
      "figures, the same pairs: tests/x11/withdesktop.sh bench/tableburst-real.sh\n");
}

}  // namespace

// A client process: the bursts, its figures on its standard output.
int clientMain(int argc, char **argv, bool sounds) {
  const std::unique_ptr<ServerProcess> handed = ServerProcess::attach(qgetenv(kServerVariable));
  if (!handed) return 1;
  server() = handed.get();
  qputenv("NOTIBAR_TRAY", "fake");
  QApplication app(argc, argv);
  const QByteArray line = said(clientBursts(sounds));
  std::printf("%s\n", line.constData());
  // Qt's PulseAudio client can fail its own teardown at the program's exit
  // (an assertion of the audio library aborts): the figures are out by
  // then, so the client ends without that teardown.
  std::fflush(nullptr);
  std::_Exit(0);
}

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == kClientArgument)
    return clientMain(argc, argv, std::string(argv[2]) == "on");
  // Before any thread: the server is a fork of this process.
  ServerProcess chatServer;
  if (chatServer.port() == 0) {
    std::fprintf(stderr, "tableburst_bench: the server could not listen\n");
    return 1;
  }
  server() = &chatServer;
  const OwnDesktop desktop;
  if (!desktop.error().empty()) {
    std::fprintf(stderr, "tableburst_bench: %s\n", desktop.error().c_str());
    return 1;
  }
  std::printf("Table burst on the X display %s (Xvfb with openbox); the server in a process of its own\n",
              desktop.name().c_str());
  RunWindowBenchmarks(argc, argv);
  printSummary(summary());
  nullSinkSlot().reset();
  std::fflush(nullptr);
  std::_Exit(0);
}
