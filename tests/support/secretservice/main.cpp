// A Secret Service (org.freedesktop.secrets) for the keyring tests, on the
// session bus it is started with. It keeps no secret: every search finds no
// item. It holds every call it gets until a line "answer" comes on its
// standard input, then answers them and every later call at once: a keyring
// that answers after the client's deadline, as one does that starts slowly
// or waits for its unlock password. It prints "ready" once it owns its name
// and "held INTERFACE.MEMBER" for each call it holds, and ends when its
// standard input closes.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>

#include <unistd.h>

namespace {

const QString kName = QStringLiteral("org.freedesktop.secrets");
const QString kPath = QStringLiteral("/org/freedesktop/secrets");

void say(const QString &line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

class EmptyKeyring : public QDBusVirtualObject {
 public:
  QString introspect(const QString &) const override { return {}; }

  bool handleMessage(const QDBusMessage &call, const QDBusConnection &bus) override {
    if (m_holding) {
      m_held.append(call);
      say(QStringLiteral("held ") + call.interface() + QLatin1Char('.') + call.member());
    } else {
      answer(call, bus);
    }
    return true;
  }

  void release() {
    m_holding = false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QDBusMessage &call : std::exchange(m_held, {})) answer(call, bus);
  }

 private:
  static void answer(const QDBusMessage &call, QDBusConnection bus) {
    const QString member = call.member();
    if (member == QLatin1String("GetAll")) {
      bus.send(call.createReply(QVariant::fromValue(QVariantMap())));
    } else if (member == QLatin1String("OpenSession") &&
               call.arguments().value(0) == QLatin1String("plain")) {
      bus.send(call.createReply(
          QVariantList{QVariant::fromValue(QDBusVariant(QString())),
                       QVariant::fromValue(QDBusObjectPath(kPath + QStringLiteral("/session/1")))}));
    } else if (member == QLatin1String("SearchItems")) {
      const QVariant none = QVariant::fromValue(QList<QDBusObjectPath>());
      bus.send(call.createReply(QVariantList{none, none}));
    } else {
      bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                     QStringLiteral("This keyring keeps nothing.")));
    }
  }

  bool m_holding = true;
  QList<QDBusMessage> m_held;
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  EmptyKeyring keyring;
  if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &keyring, QDBusConnection::SubPath)) {
    std::fprintf(stderr, "no session bus to serve on\n");
    return 1;
  }
  if (!bus.registerService(kName)) {
    std::fprintf(stderr, "%s is taken: %s\n", qPrintable(kName), qPrintable(bus.lastError().message()));
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray typed;
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      app.quit();
      return;
    }
    typed.append(buffer, got);
    if (typed.contains("answer\n")) keyring.release();
  });
  say(QStringLiteral("ready"));
  return app.exec();
}
