// tavemo-linkpartner: the partner on a direct link with the real program, to
// measure what the member's windows pay for what the partner sends.
//
// It stands between the program and the chat server (the program's server
// port is the partner's --proxy port), passes every frame on, and pings the
// program every 50 ms on its own, taking the answers off the stream; it signs
// on to the server as the partner, offers the member a link (the member's
// settings accept it at once: "autoaccept"), and sends, receives or waits as
// the mode says. Meanwhile it watches the program's process: its processor
// time, resident memory (its peak from the start of the run, and with the
// picture decoder's it started, as ps shows the two together) and the UI
// thread's time waiting for a processor, so that each ping's answer is also
// told in the thread's own time. The program's event-loop turns come from
// libturnwatch.so (--turns names its file). The machine's load is printed
// before and after.
//
//   tavemo-linkpartner --server PORT --proxy PORT --pid-file FILE --home HOME MODE
// modes:
//   --pictures KIND --count N  N pictures written back to back: "jpeg40"
//                              (progressive JPEG, 7745x5164), "png40" (PNG,
//                              7745x5164) or "phone" (progressive JPEG,
//                              4000x3000; the time until the screen shows it),
//                              "crafted" (progressive JPEG, 7000x5700, its
//                              headers made to pass for a sequential one: TEM
//                              after the start, a comment ending FF C0)
//   --picture-file PATH [--colour #RRGGBB]
//                              the picture in PATH, sent under its own
//                              suffix; the time until the screen shows it
//                              (mostly in the colour, #c828c8 unless given)
//   --file BYTES               one file of BYTES, its speed to the moment the
//                              member's "downloaded" folder holds it whole
//   --receive SECONDS          reads whatever the member sends, for SECONDS,
//                              as fast as it comes or --rate bytes a second
//   --link-only SECONDS        only the link, up for SECONDS (for a copy or a
//                              screenshot the member makes meanwhile)
//   --stay SECONDS             after the mode, the link stays up for SECONDS
//                              and the moment the member's first bytes come
//                              is printed (a screenshot sent meanwhile)
// Or, with no partner and no link, frames the server would send, written
// into the program's stream, to set the program beside a benchmark:
//   --table-burst HANDS [--rounds N]
//                              tableburst_bench's burst at a table the
//                              server opens, N times; frames a second to the
//                              answer of a ping sent behind each burst, and
//                              the UI thread's time on a processor and waiting
//                              for one, the times it was taken off one, and
//                              the program's processor time
//   --room-joins N [--members M] [--gap MS]
//                              a room of M the member is in, then N joins,
//                              one every MS; the UI thread's processor time
//                              a join, less the idle program's
#include "connection/framesplitter.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/serverpacket.h"
#include "directconnect/directenv.h"
#include "directconnect/fileframe.h"
#include "loadmember.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

constexpr int kPingMs = 50;

double nowMs() {
  return double(QDateTime::currentMSecsSinceEpoch());
}

QByteArray readProc(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString load() {
  return QString::fromLatin1(readProc(QStringLiteral("/proc/loadavg"))).section(u' ', 0, 2);
}

// The watched program's figures, sampled.
class Watched {
 public:
  explicit Watched(qint64 pid) : m_pid(pid) {
    m_sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_sampler, &QTimer::timeout, [this] { sample(); });
  }
  void start() {
    // The peak is counted from here (Linux: written through /proc).
    QFile reset(QStringLiteral("/proc/%1/clear_refs").arg(m_pid));
    if (reset.open(QIODevice::WriteOnly)) reset.write("5");
    m_baseKb = statusKb("VmRSS:");
    m_togetherBaseKb = m_togetherMostKb = m_baseKb + fieldKb(decoderStatus(), "VmRSS:");
    m_decoderPeakKb = 0;
    m_cpu0 = processCpuMs();
    m_uiCpu0 = uiCpuMs();
    m_sampler.start(2);
    sample();
  }
  qint64 growthKb() const { return statusKb("VmHWM:") - m_baseKb; }
  qint64 sampledGrowthKb() const { return m_mostKb - m_baseKb; }
  // The program and its picture decoder together, sampled, over what the
  // two held at the start; and the decoder's own peak.
  qint64 togetherGrowthKb() const { return m_togetherMostKb - m_togetherBaseKb; }
  qint64 decoderPeakKb() const { return m_decoderPeakKb; }
  double cpuMs() const { return processCpuMs() - m_cpu0; }
  double uiCpuMs() const { return ticksMs(QStringLiteral("/proc/%1/task/%1/stat").arg(m_pid)); }
  double uiCpuSinceStartMs() const { return uiCpuMs() - m_uiCpu0; }
  // The UI thread's processor time so far to the nanosecond (schedstat's
  // first field), where the clock ticks of uiCpuMs() are too coarse.
  double uiRunMs() const {
    return readProc(QStringLiteral("/proc/%1/task/%1/schedstat").arg(m_pid)).split(' ').value(0).toDouble() /
           1e6;
  }
  // The UI thread's time so far ready to run but waiting for a processor
  // (schedstat's second field).
  double uiWaitMs() const {
    return readProc(QStringLiteral("/proc/%1/task/%1/schedstat").arg(m_pid)).split(' ').value(1).toDouble() /
           1e6;
  }
  // The times the UI thread was taken off its processor while it could run.
  qint64 uiPreempted() const {
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/task/%1/status").arg(m_pid)).split('\n'))
      if (line.startsWith("nonvoluntary_ctxt_switches:"))
        return line.split(':').value(1).trimmed().toLongLong();
    return 0;
  }
  double processCpuMs() const { return ticksMs(QStringLiteral("/proc/%1/stat").arg(m_pid)); }
  // The UI thread's own time between two moments (ms since the epoch).
  double ownMs(double from, double to) const { return (to - from) - (delayAt(to) - delayAt(from)); }

 private:
  void sample() {
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/task/%1/schedstat").arg(m_pid));
    const QList<QByteArray> fields = stat.split(' ');
    if (fields.size() >= 2) m_delays.push_back({nowMs(), fields[1].toDouble() / 1e6});
    if (++m_tick % 10 == 0) {
      const qint64 own = statusKb("VmRSS:");
      m_mostKb = std::max(m_mostKb, own);
      const QByteArray decoder = decoderStatus();
      m_togetherMostKb = std::max(m_togetherMostKb, own + fieldKb(decoder, "VmRSS:"));
      m_decoderPeakKb = std::max(m_decoderPeakKb, fieldKb(decoder, "VmHWM:"));
    }
  }
  // The picture decoder's status, empty while the program runs none.
  QByteArray decoderStatus() const {
    for (const QByteArray &child :
         readProc(QStringLiteral("/proc/%1/task/%1/children").arg(m_pid)).split(' ')) {
      if (child.trimmed().isEmpty()) continue;
      const QString dir = QStringLiteral("/proc/%1/").arg(QString::fromLatin1(child.trimmed()));
      if (readProc(dir + QStringLiteral("comm")).startsWith("tavemo-picture"))
        return readProc(dir + QStringLiteral("status"));
    }
    return {};
  }
  double delayAt(double at) const {
    const auto it =
        std::lower_bound(m_delays.begin(), m_delays.end(), at,
                         [](const std::pair<double, double> &s, double t) { return s.first < t; });
    if (it == m_delays.end()) return m_delays.empty() ? 0 : m_delays.back().second;
    return it->second;
  }
  double ticksMs(const QString &path) const {
    const QByteArray stat = readProc(path);
    const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) return 0;
    return (f[11].toDouble() + f[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
  }
  qint64 statusKb(const char *field) const {
    return fieldKb(readProc(QStringLiteral("/proc/%1/status").arg(m_pid)), field);
  }
  static qint64 fieldKb(const QByteArray &status, const char *field) {
    for (const QByteArray &line : status.split('\n'))
      if (line.startsWith(field))
        return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
    return 0;
  }

  qint64 m_pid;
  QTimer m_sampler;
  std::vector<std::pair<double, double>> m_delays;  // (ms since the epoch, run delay ms)
  qint64 m_baseKb = 0, m_mostKb = 0;
  qint64 m_togetherBaseKb = 0, m_togetherMostKb = 0, m_decoderPeakKb = 0;
  double m_cpu0 = 0, m_uiCpu0 = 0;
  int m_tick = 0;
};

// Between the program and the server: every frame passed on, and a ping of
// its own every 50 ms once the member is signed on. It runs on a thread of
// its own, so that the partner's work never delays a ping or its answer.
class PingingProxy : public QObject {
 public:
  struct Answer {
    double sent, answered;
  };
  std::atomic<bool> signedOn = false;
  // No ping of the proxy's own while set.
  std::atomic<bool> paused = false;

  // Listens on `port` (0: any) and passes on to the server at `server`.
  bool start(quint16 port, quint16 server) {
    m_serverPort = server;
    moveToThread(&m_thread);
    m_server.moveToThread(&m_thread);
    m_pinger.moveToThread(&m_thread);
    m_thread.start();
    bool ok = false;
    QMetaObject::invokeMethod(
        this,
        [this, port, &ok] {
          connect(&m_server, &QTcpServer::newConnection, this, [this] { take(); });
          ok = m_server.listen(QHostAddress::LocalHost, port);
          m_port = m_server.serverPort();
        },
        Qt::BlockingQueuedConnection);
    return ok;
  }
  ~PingingProxy() override {
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_pinger.stop();
          m_server.close();
          if (m_client) m_client->abort();
          if (m_upstream) m_upstream->abort();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  quint16 port() const { return m_port; }
  // Pings of the proxy's own still unanswered.
  int unanswered() const { return m_unanswered; }
  // Writes `bytes` to the program as if the server had sent them, then,
  // where `ping`, a ping of the proxy's own, whose answer is the next of
  // answers().
  void inject(const QByteArray &bytes, bool ping = true) {
    QMetaObject::invokeMethod(
        this,
        [this, bytes, ping] {
          if (!ping) {
            m_client->write(bytes);
            m_client->flush();
            return;
          }
          ++m_unanswered;
          m_pings.push_back({true, nowMs()});
          m_client->write(bytes + *BuildServerPacket("Ping", 1, 10));
          m_client->flush();
        },
        Qt::BlockingQueuedConnection);
  }
  std::vector<Answer> answers() const {
    const std::lock_guard<std::mutex> locked(m_lock);
    return m_answers;
  }

 private:
  struct Ping {
    bool ours;
    double sent;
  };

  void take() {
    m_client = m_server.nextPendingConnection();
    m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_upstream = new QTcpSocket(this);
    m_upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_upstream->connectToHost(QHostAddress::LocalHost, m_serverPort);
    connect(m_client, &QTcpSocket::readyRead, this, [this] { fromClient(); });
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] { fromServer(); });
    connect(&m_pinger, &QTimer::timeout, this, [this] {
      if (!signedOn || paused) return;
      ++m_unanswered;
      m_pings.push_back({true, nowMs()});
      m_client->write(*BuildServerPacket("Ping", 1, 10));
    });
    m_pinger.setTimerType(Qt::PreciseTimer);
    m_pinger.start(kPingMs);
  }
  void fromServer() {
    const qint64 n = m_upstream->bytesAvailable();
    m_down.commit(std::max<qint64>(0, m_upstream->read(m_down.appendSpace(n), n)));
    FrameSplitter::Frame f;
    while (m_down.next(f) == FrameSplitter::Status::Frame) {
      if (f.type() == 1 && f.subtype() == 10) m_pings.push_back({false, nowMs()});
      if (f.type() == 1 && f.subtype() == 6) signedOn = true;
      m_client->write(*BuildServerPacket(f.payload(), f.type(), f.subtype()));
    }
  }
  void fromClient() {
    const qint64 n = m_client->bytesAvailable();
    m_up.commit(std::max<qint64>(0, m_client->read(m_up.appendSpace(n), n)));
    FrameSplitter::Frame f;
    while (m_up.next(f) == FrameSplitter::Status::Frame) {
      if (f.type() == 1 && f.subtype() == 10 && !m_pings.empty()) {
        const Ping p = m_pings.front();
        m_pings.pop_front();
        if (p.ours) {
          --m_unanswered;
          const std::lock_guard<std::mutex> locked(m_lock);
          m_answers.push_back({p.sent, nowMs()});
          continue;
        }
      }
      m_upstream->write(*BuildServerPacket(f.payload(), f.type(), f.subtype()));
    }
  }

  QThread m_thread;
  QTcpServer m_server;
  quint16 m_serverPort = 0;
  quint16 m_port = 0;
  mutable std::mutex m_lock;
  std::vector<Answer> m_answers;
  QTcpSocket *m_client = nullptr;
  QTcpSocket *m_upstream = nullptr;
  FrameSplitter m_down, m_up;
  std::deque<Ping> m_pings;
  std::atomic<int> m_unanswered = 0;
  QTimer m_pinger;
};

// A picture as a camera or a phone makes one, in `colour` with some grain.
QByteArray picture(const QString &kind, const QColor &colour) {
  const QSize size = kind == QLatin1String("phone")     ? QSize(4000, 3000)
                     : kind == QLatin1String("crafted") ? QSize(7000, 5700)
                                                        : QSize(7745, 5164);
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  QRandomGenerator random(1);
  const int grains = kind == QLatin1String("phone") ? 1200 : kind == QLatin1String("jpeg40") ? 2000 : 0;
  for (int i = 0; i < grains; ++i) {
    const QColor c = colour.lighter(90 + int(random.bounded(25)));
    p.fillRect(int(random.bounded(size.width())), int(random.bounded(size.height())), 40, 40, c);
  }
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, kind == QLatin1String("png40") ? "png" : "jpeg");
  writer.setProgressiveScanWrite(kind != QLatin1String("png40"));
  writer.setQuality(75);
  writer.write(image);
  if (kind != QLatin1String("crafted")) return bytes;
  // TEM carries no length; a reader that takes one for it lands in the
  // comment, on what looks like a baseline frame's marker.
  QByteArray comment("\xFF\xFE\xFF\xFF", 4);
  comment += QByteArray(65535 - 4, 'c') + QByteArray("\xFF\xC0", 2);
  return bytes.left(2) + QByteArray("\xFF\x01", 2) + comment + bytes.mid(2);
}

// Every byte written has reached the other side's system.
bool delivered(QTcpSocket *s) {
  int unacknowledged = 0;
  return s->bytesToWrite() == 0 && ::ioctl(int(s->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 &&
         unacknowledged == 0;
}

// How much of the screen shows `colour`, in samples of a 4-pixel grid.
int onScreen(const QColor &colour) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  int hits = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) {
      const QColor c = shot.pixelColor(x, y);
      hits += std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
              std::abs(c.blue() - colour.blue()) < 30;
    }
  return hits;
}

void printTurns(const QString &path, double from, double to) {
  double longestOwn = 0, longestWall = 0, longestCpu = 0;
  int over100 = 0, count = 0;
  for (const QByteArray &line : readProc(path).split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    if (f.size() < 4 || f[0].toDouble() < from || f[0].toDouble() > to) continue;
    ++count;
    longestOwn = std::max(longestOwn, f[1].toDouble());
    longestCpu = std::max(longestCpu, f[2].toDouble());
    longestWall = std::max(longestWall, f[3].toDouble());
    over100 += f[1].toDouble() > 100;
  }
  std::printf(
      "turns >= threshold: %d; longest own %.0f ms, processor %.0f ms, wall %.0f ms; over 100 ms own: %d\n",
      count, longestOwn, longestCpu, longestWall, over100);
}

bool runUntil(const std::function<bool()> &done, qint64 ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

QByteArray serverFrame(int type, int subtype, const QByteArray &payload) {
  return *BuildServerPacket(payload, type, subtype);
}

// The proxy's own pings stop, and those under way are answered.
bool quiet(PingingProxy &proxy) {
  proxy.paused = true;
  return runUntil([&] { return proxy.unanswered() == 0; }, 30000);
}

// The table burst of tableburst_bench, the member seated as "Me" is there:
// a table opened by the server, the pointer over it, then `rounds` times
// `hands` hands of nine frames in one write and a ping; each round is timed
// to the ping's answer.
int tableBurst(PingingProxy &proxy, const Watched &tavemo, int hands, int rounds) {
  if (!quiet(proxy)) return 7;
  const QByteArray t = "Table1";
  const auto fields = [](const QList<QByteArray> &parts) { return parts.join('\x01'); };
  proxy.inject(serverFrame(7, 1,
                           fields({t, "A friendly game",
                                   "Alice\x02"
                                   "1\x02"
                                   "500\x02True\x03"
                                   "Bob\x02"
                                   "2\x02"
                                   "500\x02True",
                                   "0", "0", "0"})));
  runUntil([] { return false; }, 3000);  // the table window shows
  QProcess::execute(
      QStringLiteral("xdotool"),
      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
       QStringLiteral("^Tavemo Texas Hold'em"), QStringLiteral("mousemove"), QStringLiteral("--window"),
       QStringLiteral("%1"), QStringLiteral("200"), QStringLiteral("150")});
  const auto card = [](int n) { return QByteArray::number(n % 52 + 1); };
  QByteArray bytes;
  for (int i = 0; i < hands; ++i) {
    bytes += serverFrame(7, 11, t);
    bytes += serverFrame(7, 6, fields({t, card(i), card(i + 1), "0", "1"}));
    bytes += serverFrame(7, 9, fields({t, "20", "Bob", "Raise"}));
    bytes += serverFrame(7, 9, fields({t, "20", "Alice", "Call"}));
    bytes += serverFrame(7, 7, fields({t, "1", card(i + 2), card(i + 3), card(i + 4)}));
    bytes += serverFrame(7, 7, fields({t, "2", card(i + 5)}));
    bytes += serverFrame(7, 7, fields({t, "3", card(i + 6)}));
    bytes += serverFrame(7, 8, fields({t, "40"}));
    bytes += serverFrame(7, 14, fields({t, "Bob wins 40 with a pair"}));
  }
  const double frames = 9.0 * hands;
  std::printf("load before %s\n", qPrintable(load()));
  std::vector<double> perSecond;
  for (int round = 1; round <= rounds; ++round) {
    const size_t before = proxy.answers().size();
    const double cpu = tavemo.uiRunMs(), waited = tavemo.uiWaitMs(), all = tavemo.processCpuMs();
    const qint64 preempted = tavemo.uiPreempted();
    proxy.inject(bytes);
    if (!runUntil([&] { return proxy.answers().size() > before; }, 600000)) return 8;
    const PingingProxy::Answer a = proxy.answers().back();
    perSecond.push_back(frames * 1000 / (a.answered - a.sent));
    std::printf(
        "burst %d: %.0f frames/s, %.0f ms, UI thread %.0f ms on a processor and %.0f ms waiting for one, "
        "taken from it %lld times; the program's threads %.0f ms on processors\n",
        round, perSecond.back(), a.answered - a.sent, tavemo.uiRunMs() - cpu, tavemo.uiWaitMs() - waited,
        tavemo.uiPreempted() - preempted, tavemo.processCpuMs() - all);
    std::fflush(stdout);
  }
  std::printf("%d hands (%.0f frames) a burst: median %.0f frames/s (%.0f to %.0f)\n", hands, frames,
              median(perSecond), percentile(perSecond, 0), percentile(perSecond, 1));
  std::printf("load after %s\n", qPrintable(load()));
  return 0;
}

// A room of `members` the member is in, shown in her room window; then
// `joins` newcomers, one every `gapMs`, each brought as the server brings
// it: the whole list again, then the line that says who came. Each join's
// UI-thread processor time is counted over its gap, less the mean of as many
// gaps with nothing sent before (the idle program's own).
int roomJoins(PingingProxy &proxy, const Watched &tavemo, int members, int joins, int gapMs) {
  if (!quiet(proxy)) return 7;
  const QByteArray room = "Lobby";
  QByteArrayList names{"Alice"};
  for (int i = 1; i < members; ++i) names += (i % 10 == 0 ? "@Member" : "Member") + QByteArray::number(i);
  const auto list = [&] { return serverFrame(2, 5, room + ':' + names.join(';') + ';'); };
  proxy.inject(serverFrame(2, 4, room) + list(), false);
  runUntil([] { return false; }, 3000);  // the room window shows
  const auto gaps = [&](const std::function<void(int)> &each) {
    std::vector<double> ms;
    for (int i = 0; i < joins; ++i) {
      const double cpu = tavemo.uiRunMs();
      QElapsedTimer gap;
      gap.start();
      each(i);
      runUntil([] { return false; }, gapMs - gap.elapsed());
      ms.push_back(tavemo.uiRunMs() - cpu);
    }
    return ms;
  };
  std::printf("load before %s\n", qPrintable(load()));
  const std::vector<double> idle = gaps([](int) {});
  const double idleMean = std::accumulate(idle.begin(), idle.end(), 0.0) / double(std::max(joins, 1));
  std::vector<double> net = gaps([&](int i) {
    const QByteArray nick = "Newcomer" + QByteArray::number(i);
    names += nick;
    proxy.inject(list() + serverFrame(2, 7, room + ":**ChanHost:" + nick + " has joined the channel."),
                 false);
  });
  for (double &ms : net) ms -= idleMean;
  std::printf(
      "%d joins into a room of %d, one every %d ms: UI thread's processor time a join, less the idle "
      "program's %.2f ms a gap: mean %.2f ms, median %.2f ms, p90 %.2f ms, most %.2f ms\n",
      joins, members, gapMs, idleMean,
      std::accumulate(net.begin(), net.end(), 0.0) / double(std::max(joins, 1)), median(net),
      percentile(net, 0.9), percentile(net, 1));
  std::printf("load after %s\n", qPrintable(load()));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption serverOption("server", "The chat server's port.", "port");
  const QCommandLineOption proxyOption("proxy", "The port the program signs on through.", "port");
  const QCommandLineOption pidOption("pid-file", "Where the program's process id will be.", "file");
  const QCommandLineOption homeOption("home", "The program's data folder.", "folder");
  const QCommandLineOption turnsOption("turns", "libturnwatch.so's file.", "file");
  const QCommandLineOption picturesOption("pictures", "jpeg40, png40, phone or crafted.", "kind");
  const QCommandLineOption pictureFileOption("picture-file", "One picture from this file.", "path");
  const QCommandLineOption colourOption("colour", "The picture file's main colour.", "#rrggbb", "#c828c8");
  const QCommandLineOption countOption("count", "How many pictures.", "n", "1");
  const QCommandLineOption fileOption("file", "One file of this many bytes.", "bytes");
  const QCommandLineOption receiveOption("receive", "Read what the member sends, for this long.", "seconds");
  const QCommandLineOption rateOption("rate", "Bytes a second the partner reads.", "bytes");
  const QCommandLineOption linkOnlyOption("link-only", "Only the link, up for this long.", "seconds");
  const QCommandLineOption stayOption("stay", "The link stays up this long after the mode.", "seconds");
  const QCommandLineOption tableOption("table-burst", "Hands in each burst at a table; no partner.", "hands");
  const QCommandLineOption roundsOption("rounds", "Bursts at the table.", "n", "4");
  const QCommandLineOption roomOption("room-joins", "Joins into a room; no partner.", "n");
  const QCommandLineOption membersOption("members", "Members in the room before the joins.", "n", "5000");
  const QCommandLineOption gapOption("gap", "Milliseconds between two joins.", "ms", "200");
  parser.addOptions({serverOption, proxyOption, pidOption, homeOption, turnsOption, picturesOption,
                     pictureFileOption, colourOption, countOption, fileOption, receiveOption, rateOption,
                     linkOnlyOption, stayOption, tableOption, roundsOption, roomOption, membersOption,
                     gapOption});
  parser.process(app);

  PingingProxy proxy;
  if (!proxy.start(quint16(parser.value(proxyOption).toUInt()), quint16(parser.value(serverOption).toUInt())))
    return 1;
  std::printf("proxy on %u; waiting for the member to sign on\n", proxy.port());
  std::fflush(stdout);

  if (!runUntil([&] { return proxy.signedOn.load(); }, 120000)) return 2;
  std::printf("the member signed on\n");
  std::fflush(stdout);
  runUntil([] { return false; }, 3000);  // the windows open
  const qint64 pid = readProc(parser.value(pidOption)).trimmed().toLongLong();
  if (pid <= 0) return 3;
  if (parser.isSet(tableOption))
    return tableBurst(proxy, Watched(pid), parser.value(tableOption).toInt(),
                      parser.value(roundsOption).toInt());
  if (parser.isSet(roomOption))
    return roomJoins(proxy, Watched(pid), parser.value(membersOption).toInt(),
                     parser.value(roomOption).toInt(), parser.value(gapOption).toInt());

  // The partner signs on and offers the link.
  QTcpServer linkServer;
  linkServer.listen(QHostAddress::LocalHost, 0);
  LoadMember bob(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
  bob.setGoal(LoadMember::Goal::SignOn);
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(parser.value(serverOption).toUInt()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return 4;
    const QByteArray hello = bob.opening();
    if (::write(fd, hello.constData(), size_t(hello.size())) != hello.size()) return 4;
    bob.start(fd);
  }
  if (!runUntil([&] { return bob.outcome() == LoadMember::Outcome::Done; }, 30000)) return 5;
  std::printf("the partner signed on\n");
  std::fflush(stdout);
  bob.send(out::DirectSignal(QStringLiteral("Alice"), out::LinkCode::Offer,
                             QString::number(linkServer.serverPort())));
  if (!runUntil([&] { return linkServer.hasPendingConnections(); }, 30000)) return 6;
  QTcpSocket *link = linkServer.nextPendingConnection();
  std::printf("the member's program connected to the link\n");
  std::fflush(stdout);
  runUntil([] { return false; }, 2000);  // the line saying the link is up is drawn

  Watched tavemo(pid);
  const QString loadBefore = load();
  const QString home = parser.value(homeOption);
  tavemo.start();
  double began = nowMs();
  double arrived = 0, done = 0;
  const int tag = DirectEnv{}.packetTag;
  double firstBytes = 0;  // from the member, since the start
  QTimer reader;
  if (parser.isSet(rateOption)) {
    // A slow partner: what it does not read waits in the systems' windows.
    const qint64 tenth = parser.value(rateOption).toLongLong() / 10;
    link->setReadBufferSize(std::max<qint64>(tenth, 1));
    QObject::connect(&reader, &QTimer::timeout, link, [link, tenth] { link->read(tenth); });
    reader.start(100);
  } else {
    QObject::connect(link, &QTcpSocket::readyRead, link, [link, &firstBytes] {
      if (firstBytes == 0) firstBytes = nowMs();
      link->readAll();
    });
  }

  if (parser.isSet(picturesOption) || parser.isSet(pictureFileOption)) {
    const QString file = parser.value(pictureFileOption);
    const QString kind = file.isEmpty() ? parser.value(picturesOption) : QStringLiteral("file");
    const int count = parser.value(countOption).toInt();
    const QColor colour = file.isEmpty() ? QColor(200, 40, 200) : QColor(parser.value(colourOption));
    // One picture under as many names: each line still decodes its own.
    const QByteArray bytes = file.isEmpty() ? picture(kind, colour) : readProc(file);
    if (bytes.isEmpty()) return 7;
    const QString suffix = !file.isEmpty() ? QFileInfo(file).suffix() : kind == "png40" ? "png" : "jpg";
    std::vector<QByteArray> frames;
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
      const QString name = QStringLiteral("p%1.%2").arg(i + 1, 2, 10, QChar('0')).arg(suffix);
      frames.push_back(*fileframe::head(name, bytes.size(), tag) + bytes + fileframe::kTrailer.toByteArray());
      total += bytes.size();
    }
    std::printf("%d %s pictures, %lld bytes (%lld each on average)\n", count, qPrintable(kind), total,
                total / std::max(count, 1));
    tavemo.start();  // making them took a while
    const double sent = began = nowMs();
    for (const QByteArray &f : frames) link->write(f);
    runUntil([&] { return delivered(link); }, 600000);
    arrived = nowMs();
    std::printf("written in %.0f ms\n", arrived - sent);
    double quietSince = 0;
    if (kind == QLatin1String("phone") || kind == QLatin1String("file")) {
      if (runUntil([&] { return onScreen(colour) > 2000; }, 60000))
        std::printf("shown %.0f ms after its last byte arrived\n", nowMs() - arrived);
      else
        std::printf("not shown within 60 s of its last byte\n");
    }
    // Done once the program has been idle for two seconds (under 2% of a processor).
    std::deque<std::pair<double, double>> cpu;  // (ms since the epoch, processor ms)
    runUntil(
        [&] {
          cpu.push_back({nowMs(), tavemo.processCpuMs()});
          while (cpu.size() > 2 && cpu[1].first < cpu.back().first - 2000) cpu.pop_front();
          if (cpu.back().first - cpu.front().first < 2000) return false;
          if (cpu.back().second - cpu.front().second > 40) return false;
          quietSince = cpu.front().first;
          return true;
        },
        600000);
    std::printf("busy for %.1f s after the first byte\n", (quietSince - began) / 1000);
    done = nowMs();
  } else if (parser.isSet(fileOption)) {
    const qint64 bytes = parser.value(fileOption).toLongLong();
    QByteArray block(1 << 20, 0);
    for (qsizetype i = 0; i < block.size(); ++i) block[i] = char(i * 7 + i / 251);
    link->write(*fileframe::head(QStringLiteral("big.bin"), bytes, tag));
    qint64 left = bytes;
    const auto feed = [&] {
      while (left > 0 && link->bytesToWrite() < 8 * block.size()) {
        const qint64 n = std::min<qint64>(left, block.size());
        link->write(block.constData(), n);
        left -= n;
        if (left == 0) link->write(fileframe::kTrailer.toByteArray());
      }
    };
    QObject::connect(link, &QTcpSocket::bytesWritten, link, feed);
    feed();
    const QString target = QDir(home).filePath(QStringLiteral("downloaded/big.bin"));
    runUntil([&] { return QFileInfo(target).size() == bytes; }, 1800000);
    done = nowMs();
    std::printf("1 file of %lld bytes whole in its folder after %.0f ms: %.1f MB/s\n", bytes, done - began,
                double(bytes) / 1e3 / (done - began));
  } else {
    const qint64 seconds =
        (parser.isSet(receiveOption) ? parser.value(receiveOption) : parser.value(linkOnlyOption))
            .toLongLong();
    std::printf("ready for the member; watching for %lld s\n", seconds);
    std::fflush(stdout);
    runUntil([] { return false; }, seconds * 1000);
    done = nowMs();
  }

  if (parser.isSet(stayOption)) {
    std::printf("ready for the member; staying for %s s\n", qPrintable(parser.value(stayOption)));
    std::fflush(stdout);
    firstBytes = 0;
    runUntil([&] { return firstBytes > 0; }, parser.value(stayOption).toLongLong() * 1000);
    std::printf("the member's first bytes at %.0f ms since the epoch\n", firstBytes);
  }
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QFileInfo(parser.value(pidOption)).dir().filePath("screen.png"));
  std::printf("load before %s, after %s\n", qPrintable(loadBefore), qPrintable(load()));
  std::printf("program processor time %.2f s (UI thread %.2f s) over %.1f s\n", tavemo.cpuMs() / 1000,
              tavemo.uiCpuSinceStartMs() / 1000, (done - began) / 1000);
  std::printf("resident peak growth %lld KiB (sampled %lld KiB)\n", tavemo.growthKb(),
              tavemo.sampledGrowthKb());
  std::printf("with the picture decoder, sampled: peak growth %lld KiB; the decoder's own peak %lld KiB\n",
              tavemo.togetherGrowthKb(), tavemo.decoderPeakKb());
  double longestWall = 0, longestOwn = 0;
  std::vector<double> walls;
  for (const auto &a : proxy.answers()) {
    if (a.sent < began || a.sent > done) continue;
    walls.push_back(a.answered - a.sent);
    longestWall = std::max(longestWall, a.answered - a.sent);
    longestOwn = std::max(longestOwn, tavemo.ownMs(a.sent, a.answered));
  }
  std::sort(walls.begin(), walls.end());
  std::printf("pings every %d ms: %zu answered, longest %.0f ms (own time %.0f ms), median %.0f ms\n",
              kPingMs, walls.size(), longestWall, longestOwn, walls.empty() ? 0.0 : walls[walls.size() / 2]);
  if (parser.isSet(turnsOption)) printTurns(parser.value(turnsOption), began, done);
  std::fflush(stdout);
  link->abort();
  bob.close();
  return 0;
}
