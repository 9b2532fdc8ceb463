// A Secret Service (org.freedesktop.secrets) for the keyring tests, on the
// session bus it is started with. It keeps what it is given in memory, in
// one collection, with no lock and no prompt. It holds every call it gets
// until a line "answer" comes on its standard input, then answers them and
// every later call at once (after a line "answer all but saves", it holds
// only the saves, CreateItem, and answers every other call): a keyring that answers after the client's
// deadline, as one does that starts slowly or waits for its unlock
// password. It prints "ready" once it owns its name, "held
// INTERFACE.MEMBER" for each call it holds, "stored USER" and "deleted
// USER" as items come and go (USER: the item's "user" attribute), and ends
// when its standard input closes.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>

#include <unistd.h>

namespace {

const QString kName = QStringLiteral("org.freedesktop.secrets");
const QString kPath = QStringLiteral("/org/freedesktop/secrets");
const QString kCollection = kPath + QStringLiteral("/collection/login");
const QString kDefault = kPath + QStringLiteral("/aliases/default");
const QString kSession = kPath + QStringLiteral("/session/1");
const QString kNoPrompt = QStringLiteral("/");

void say(const QString &line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

using Attributes = QMap<QString, QString>;

// A secret as the Secret Service passes it: session, parameters, value, content type.
struct Secret {
  QDBusObjectPath session;
  QByteArray parameters;
  QByteArray value;
  QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &out, const Secret &s) {
  out.beginStructure();
  out << s.session << s.parameters << s.value << s.contentType;
  out.endStructure();
  return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, Secret &s) {
  in.beginStructure();
  in >> s.session >> s.parameters >> s.value >> s.contentType;
  in.endStructure();
  return in;
}

using Secrets = QMap<QDBusObjectPath, Secret>;

}  // namespace

Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(Secrets)

namespace {

class MemoryKeyring : public QDBusVirtualObject {
 public:
  QString introspect(const QString &) const override { return {}; }

  bool handleMessage(const QDBusMessage &call, const QDBusConnection &bus) override {
    if (m_holding || (m_holdingSaves && call.member() == QLatin1String("CreateItem"))) {
      m_held.append(call);
      say(QStringLiteral("held ") + call.interface() + QLatin1Char('.') + call.member());
    } else {
      answer(call, bus);
    }
    return true;
  }

  void release() {
    m_holding = false;
    m_holdingSaves = false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QDBusMessage &call : std::exchange(m_held, {})) answer(call, bus);
  }

  // Answers every call but the saves, which it goes on holding.
  void releaseAllButSaves() {
    m_holding = false;
    m_holdingSaves = true;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QDBusMessage &call : std::exchange(m_held, {})) handleMessage(call, bus);
  }

 private:
  struct Item {
    Attributes attributes;
    Secret secret;
  };

  void answer(const QDBusMessage &call, QDBusConnection bus) {
    const QString member = call.member();
    const QList<QVariant> args = call.arguments();
    if (member == QLatin1String("GetAll")) {
      bus.send(call.createReply(QVariant::fromValue(QVariantMap())));
    } else if (member == QLatin1String("OpenSession") && args.value(0) == QLatin1String("plain")) {
      bus.send(call.createReply(QVariantList{QVariant::fromValue(QDBusVariant(QString())),
                                             QVariant::fromValue(QDBusObjectPath(kSession))}));
    } else if (member == QLatin1String("ReadAlias")) {
      bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(kCollection))));
    } else if (member == QLatin1String("SearchItems")) {
      const Attributes wanted = qdbus_cast<Attributes>(args.value(0));
      QList<QDBusObjectPath> found;
      for (auto i = m_items.cbegin(); i != m_items.cend(); ++i)
        if (matches(i.value().attributes, wanted)) found.append(QDBusObjectPath(i.key()));
      bus.send(call.createReply(
          QVariantList{QVariant::fromValue(found), QVariant::fromValue(QList<QDBusObjectPath>())}));
    } else if (member == QLatin1String("GetSecrets")) {
      Secrets out;
      for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(args.value(0)))
        if (m_items.contains(path.path())) out.insert(path, m_items.value(path.path()).secret);
      bus.send(call.createReply(QVariant::fromValue(out)));
    } else if (member == QLatin1String("CreateItem") &&
               (call.path() == kCollection || call.path() == kDefault)) {
      const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(0));
      Item item{
          qdbus_cast<Attributes>(properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes"))),
          qdbus_cast<Secret>(args.value(1))};
      QString path;
      for (auto i = m_items.cbegin(); i != m_items.cend() && path.isEmpty(); ++i)
        if (i.value().attributes == item.attributes) path = i.key();  // replaced
      if (path.isEmpty()) path = kCollection + QStringLiteral("/%1").arg(++m_made);
      m_items.insert(path, item);
      say(QStringLiteral("stored ") + item.attributes.value(QStringLiteral("user")));
      bus.send(call.createReply(QVariantList{QVariant::fromValue(QDBusObjectPath(path)),
                                             QVariant::fromValue(QDBusObjectPath(kNoPrompt))}));
    } else if (member == QLatin1String("Delete") && m_items.contains(call.path())) {
      say(QStringLiteral("deleted ") + m_items.take(call.path()).attributes.value(QStringLiteral("user")));
      bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(kNoPrompt))));
    } else {
      bus.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                     QStringLiteral("This keyring does not do %1.").arg(member)));
    }
  }

  static bool matches(const Attributes &have, const Attributes &wanted) {
    for (auto i = wanted.cbegin(); i != wanted.cend(); ++i)
      if (have.value(i.key()) != i.value()) return false;
    return true;
  }

  bool m_holding = true;
  bool m_holdingSaves = false;  // holds only CreateItem
  QList<QDBusMessage> m_held;
  QMap<QString, Item> m_items;  // by object path
  int m_made = 0;
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<Attributes>();
  qDBusRegisterMetaType<Secret>();
  qDBusRegisterMetaType<Secrets>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  MemoryKeyring keyring;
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
    for (qsizetype end = typed.indexOf('\n'); end >= 0; end = typed.indexOf('\n')) {
      const QByteArray line = typed.left(end);
      typed.remove(0, end + 1);
      if (line == "answer") keyring.release();
      if (line == "answer all but saves") keyring.releaseAllButSaves();
    }
  });
  say(QStringLiteral("ready"));
  return app.exec();
}
