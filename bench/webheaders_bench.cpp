// Processor time of one web request through the network library whose
// answer carries a head of N header lines ("X-A: b", 8 bytes each with the
// line end: 200,000 of them make 1.6 MB), served from a thread of its own on
// loopback. The process's processor time counts the library's own threads
// too. The label says how each request ended.
#include "foundation/netlibrary.h"
#include "support/requesthead.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QByteArray answerWith(qint64 lines) {
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
  head.reserve(head.size() + lines * 8 + 64);
  for (qint64 i = 0; i < lines; ++i) head += "X-A: b\r\n";
  return head + "Content-Length: 5\r\n\r\nhello";
}

// Answers every request with `answer` and closes, on its own thread.
class Server {
 public:
  Server() {
    m_server.listen(QHostAddress::LocalHost, 0);
    m_server.moveToThread(&m_thread);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
      while (QTcpSocket *s = m_server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        onRequestHead(s, [this, s](const QByteArray &) {
          s->write(answer());
          s->disconnectFromHost();
        });
      }
    });
    m_thread.start();
  }
  ~Server() {
    QMetaObject::invokeMethod(
        &m_server, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  void setAnswer(const QByteArray &answer) {
    QMutexLocker lock(&m_mutex);
    m_answer = answer;
  }
  quint16 port() const { return m_server.serverPort(); }

 private:
  QByteArray answer() {
    QMutexLocker lock(&m_mutex);
    return m_answer;
  }
  QThread m_thread;
  QTcpServer m_server;
  QMutex m_mutex;
  QByteArray m_answer;
};

void BM_HeaderLines(benchmark::State &state) {
  QString error;
  NetFactory *net = netlibrary::factory(&error);
  if (!net) {
    state.SkipWithError(qPrintable(error));
    return;
  }
  Server server;
  server.setAnswer(answerWith(state.range(0)));
  std::unique_ptr<HttpClient> client(net->createHttpClient(true, nullptr));
  HttpRequest request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
  QString outcome;
  for (auto _ : state) {
    HttpReply *reply = client->get(request);
    QEventLoop loop;
    reply->onFinished = [&] { loop.quit(); };
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    outcome = reply->isRunning()                         ? QStringLiteral("no end")
              : reply->error() == HttpReply::Error::None ? QStringLiteral("answered ") + reply->readAll()
                                                         : QStringLiteral("failed: ") + reply->errorString();
    reply->clearCallbacks();
    delete reply;
  }
  state.SetLabel(outcome.toStdString());
}

BENCHMARK(BM_HeaderLines)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
