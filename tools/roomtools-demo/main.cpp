// Shows the rooms' weather and radio lookups as a member sees them: a room
// view with an input line ("/weather <code>", "/radio"), answered by a web
// server in this program that plays the weather service and the radio's
// status page, and its stream a quiet tone. The "Listen" link opens the
// radio player. Runs in a data
// folder of its own unless TAVEMO_HOME names one.
#include "foundation/chatsettings.h"
#include "foundation/colorscheme.h"
#include "foundation/settingsstore.h"
#include "rooms/addlines.h"
#include "rooms/roomlookups.h"
#include "rooms/viewlink.h"
#include "rooms/windows/chatradio.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"
#include "rooms/windows/pluginstreamplayer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// Runs both ends of the lookups in one process. DemoServer answers on a local port, the settings
// store is pointed at that port, and DemoRoom hands typed commands to RoomLookups and receives the
// resulting lines through AddChat. The order in main matters: the server must listen before its
// port is stored, the addresses are stored before ChatSettings is built, and the lookups know
// their room before the first request. Each %CODE% in this template is replaced by the requested
// code.
const QByteArray kWeather =
    "<?xml version=\"1.0\"?><weather ver=\"2.0\"><loc id=\"%CODE%\"><dnam>Springfield (%CODE%)</dnam>"
    "<sunr>5:41 AM</sunr><suns>8:26 PM</suns></loc><cc><lsup>7/14/05 11:50 AM EDT</lsup>"
    "<obst>Springfield Airport</obst><tmp>84</tmp><flik>88</flik><t>Partly Cloudy</t>"
    "<wind><s>10</s><gust>N/A</gust><d>200</d><t>SSW</t></wind><hmid>52</hmid><vis>10.0</vis>"
    "<dewp>64</dewp></cc></weather>";
// Sent with status 200 for codes starting with 9, so the failure shows only in the body.
const QByteArray kNotFound = "<error><err type=\"0\">Invalid location provided.</err></error>";
// Six numbers and then the title, which has a comma and a tag of its own: cutting at every comma
// would split it.
const QByteArray kRadio = "<html><body>12,1,40,100,30,128,Artist - Song, <b>Live</b></body></html>";

// The stream: a minute of a quiet tone, as 8 kHz 16-bit mono WAV.
QByteArray toneStream() {
  // 8000 samples a second for 60 seconds make 480000 samples, or 960000 bytes at two bytes each.
  const int rate = 8000, seconds = 60;
  QByteArray samples;
  for (int i = 0; i < rate * seconds; ++i) {
    // A 440 Hz sine with a peak of 2000, where 16 bits would allow 32767.
    const qint16 v = static_cast<qint16>(2000 * std::sin(2 * M_PI * 440 * i / rate));
    // WAV wants the low byte first. Taking the bytes out by shifting gives that order on any
    // machine.
    samples.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
  }
  // Writes the lowest bytes of v, low byte first: 8000 is 0x1F40, so four bytes come out as 40 1F
  // 00 00.
  const auto le = [](quint32 v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  const auto le32 = [&le](quint32 v) { return le(v, 4); };
  const auto le16 = [&le](quint32 v) { return le(v, 2); };
  // The first size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8 for the
  // data header make 36, plus the samples. In the format chunk come 1 for PCM, 1 channel, the
  // rate, 16000 bytes a second, 2 bytes a sample and 16 bits.
  return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
         le32(rate * 2) + le16(2) + le16(16) + "data" + le32(samples.size()) + samples;
}

// The weather service and the radio's status page on one port: codes
// starting with 9 are unknown.
class DemoServer : public QTcpServer {
 public:
  DemoServer() {
    // Port 0 lets the system pick a free one, which main reads back with serverPort(). Only this
    // machine can connect.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so all of them are taken.
      while (QTcpSocket *s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] { answer(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }

 private:
  static void answer(QTcpSocket *s) {
    const QByteArray request = s->readAll();
    // Takes the second word of the request line: "GET /7.html HTTP/1.1" gives "/7.html". value(1)
    // gives an empty array when there is no second word, where an index would be out of range.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    QByteArray body = "not here";
    QByteArray status = "404 Not Found";
    QByteArray type = "text/html";
    // The root is the radio stream itself. An empty path is treated the same way.
    if (path == "/" || path.isEmpty()) {
      body = toneStream();
      status = "200 OK";
      type = "audio/wav";
    } else if (path == "/7.html") {
      body = kRadio;
      status = "200 OK";
    } else if (path.startsWith("/weather/local/")) {
      // 15 is the length of "/weather/local/". In "/weather/local/10001?a" the question mark is at
      // 20, so 5 characters are taken and the code is "10001".
      const QByteArray code = path.mid(15, path.indexOf('?') - 15);
      // replace() changes the array it is called on, so it works on a copy and the template stays
      // whole for the next request.
      body = code.startsWith('9') ? kNotFound : QByteArray(kWeather).replace("%CODE%", code);
      status = "200 OK";
    }
    s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
             "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
             body);
    // Closes only after the queued bytes have been written, so a long stream is not cut off here.
    s->disconnectFromHost();
  }
};

class DemoRoom : public QWidget, public RoomLineTarget {
 public:
  explicit DemoRoom(RoomLookups *lookups) : m_lookups(lookups) {
    setWindowTitle(QStringLiteral("Tavemo General Chat"));
    auto *layout = new QVBoxLayout(this);
    m_view = new ChatView(this);
    m_input = new QLineEdit(this);
    m_input->setPlaceholderText(QStringLiteral("/weather 10001, /weather 99999 or /radio"));
    layout->addWidget(m_view, 1);
    layout->addWidget(m_input);
    ClearChatBrowser(*m_view, ColorScheme{});
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
      // A refused command stays in the box so that it can be corrected, and any other result
      // clears it.
      if (RunLookupCommand(*m_lookups, m_input->text(), QStringLiteral("Tavemo General Chat")) !=
          LookupCommand::Refused)
        m_input->clear();
    });
    connect(m_view, &ChatView::linkClicked, this, [this](const ViewLink &link) {
      if (RoomLinkAction(link) != LinkAction::PlayRadio) return;
      // The player is made on the first click and then reused. The QPointer turns null if the
      // window is deleted, and the next click then makes a new one.
      if (!m_radio) {
        m_radio = new ChatRadio(std::make_unique<PluginStreamPlayer>());
        m_radio->move(x(), y() + frameGeometry().height() + 20);
      }
      m_radio->PlayStream(QUrl(link.target));
    });
  }

  // The one room is tab 1, and other names give no tab.
  std::optional<int> FindRoomTab(const QString &room) const override {
    return room == QLatin1String("Tavemo General Chat") ? std::optional<int>(1) : std::nullopt;
  }
  // With a single room there is no other tab that could be in front.
  bool IsSelectedRoom(int) const override { return true; }
  void SetRoomTabImage(int, int) override {}
  void AddChat(const QString &html, int) override { m_view->appendLine(html); }

 private:
  RoomLookups *m_lookups;
  ChatView *m_view;
  QLineEdit *m_input;
  QPointer<ChatRadio> m_radio;
};

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QTemporaryDir home;
  // Has to come before the first write to the store, so that the demo's addresses land in the
  // temporary folder. A folder named by the caller is left in place.
  if (qEnvironmentVariableIsEmpty("TAVEMO_HOME")) qputenv("TAVEMO_HOME", home.path().toLocal8Bit());
  DemoServer server;
  const QString port = QString::number(server.serverPort());
  for (const char *key : {"weatherhost", "radiohost"})
    SettingsStore::write(QStringLiteral("General"), QLatin1String(key), QStringLiteral("127.0.0.1"));
  for (const char *key : {"weatherport", "radioport"})
    SettingsStore::write(QStringLiteral("General"), QLatin1String(key), port);

  ChatSettings settings(nullptr, nullptr);
  RoomLookups lookups(&settings);
  DemoRoom room(&lookups);
  // The room needs the lookups to be built and the lookups need the room for their answers, so
  // this second link is set once both exist.
  lookups.setRooms([&room] { return &room; });
  room.resize(720, 420);
  room.show();
  // The first lookups run at once, one after the other.
  lookups.RequestWeather(QStringLiteral("Tavemo General Chat"), QStringLiteral("10001"));
  // Each finished lookup starts the next: the first end asks for 99999, which the server does not
  // know, the second asks for the radio, and later ones only raise the counter. Lookups typed by
  // hand count too.
  QObject::connect(&lookups, &RoomLookups::lookupEnded, &room, [&lookups] {
    static int step = 0;
    if (step == 0) lookups.RequestWeather(QStringLiteral("Tavemo General Chat"), QStringLiteral("99999"));
    if (step == 1) lookups.RequestRadioInfo(QStringLiteral("Tavemo General Chat"));
    ++step;
  });
  return app.exec();
}
