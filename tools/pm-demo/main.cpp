// Shows the private-message window as a member sees it in a conversation:
// two partners, lines both ways, a link, smileys, a picture received over
// the direct link, and the partner typing. Run it with TAVEMO_HOME pointing
// at a scratch folder; messages it would send are printed.
#include "connection/sender.h"
#include "directconnect/directconnection.h"
#include "directconnect/pmlines.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/smileyfiles.h"
#include "privatemessages/windows/chatpm.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>

#include <cstdio>

namespace {

// Plays a fixed conversation into a ChatPM with no server behind it. A Session is filled in as a
// logged-in member, and both ways out, the window's sender and the link's SendPacket, end in this
// struct, which prints the packet and reports success. The script then calls the window's own
// methods in order: messages come in, a reply is typed and sent, a picture arrives, and a last
// text is left in the input.
struct PrintingSender : Sender {
  bool SendPacket(const OutMessage &m) override {
    std::printf("send %d/%d %s\n", m.type, m.subtype, m.payload.constData());
    std::fflush(stdout);
    return true;
  }
};

// Writes only the smiley files that are missing, so later runs on the same folder reuse them.
void writeSmileys() {
  QDir().mkpath(AppPath(QStringLiteral("smiles")));
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id)
    if (!QFile::exists(Smileys::path(id))) BuildFileFromResource(Smileys::path(id), id, nullptr, nullptr);
}

QString writePicture() {
  const QString folder = AppPath(QStringLiteral("downloaded"));
  QDir().mkpath(folder);
  // The size must agree with the {520, 180} given to receivedFile in main.
  QImage picture(520, 180, QImage::Format_RGB32);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, 180);
  sky.setColorAt(0, QColor(90, 150, 230));
  sky.setColorAt(1, QColor(250, 220, 160));
  p.fillRect(picture.rect(), sky);
  p.setBrush(QColor(60, 120, 60));
  p.setPen(Qt::NoPen);
  // The centre lies below the bottom edge at 180, so only the top of the ellipse shows as a hill:
  // 230 less 110 puts its crest at 120.
  p.drawEllipse(QPoint(130, 230), 220, 110);
  p.drawEllipse(QPoint(420, 240), 200, 100);
  p.setBrush(QColor(255, 240, 120));
  p.drawEllipse(QPoint(430, 50), 28, 28);
  // Finishes painting before the image is saved.
  p.end();
  const QString path = folder + QStringLiteral("/beach.png");
  picture.save(path);
  return path;
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  writeSmileys();
  Session session;
  session.MyNick = QStringLiteral("Alice");
  session.LoggedIn = true;
  session.ScrollThreshold = 13;
  session.FloodLimit = 5;
  ChatSettings settings(&session, nullptr);
  PrintingSender sender;

  ChatPM::Services s;
  s.session = &session;
  s.settings = &settings;
  s.sender = &sender;
  // Reports a connection at all times, as there is no server to ask.
  s.link.serverConnected = [] { return true; };
  s.link.SendPacket = [&sender](const OutMessage &m) { sender.SendPacket(m); };
  s.link.myNick = [&session] { return session.MyNick; };
  // The same folder in which writePicture stores its file.
  s.link.downloadFolder = AppPath(QStringLiteral("downloaded"));
  auto *pm = new ChatPM(s);
  pm->EnableServerActions(true);

  pm->HandleIncomingPM(
      QStringLiteral("Bob"),
      {IncomingPm::Kind::Message, QStringLiteral("hi Alice ;1 did you see www.example.com ?"), {}});
  // setPlainText keeps the tags as typed characters, so what gets sent is what a member would have
  // typed by hand. The slot is asked for again at each use rather than remembered.
  pm->input(pm->selectedSlot())->setPlainText(QStringLiteral("<b>yes</b>, the photos are great :-)"));
  pm->Send();
  pm->HandleIncomingPM(
      QStringLiteral("Bob"),
      {IncomingPm::Kind::Message, QStringLiteral("here is the one from the <i>beach</i>"), {}});
  const QString picture = writePicture();
  // Raises the link's signal from outside in place of a real transfer. The file has to be written
  // first, since the line refers to it by path.
  Q_EMIT pm->link(pm->selectedSlot())
      ->lineAdded(
          pmline::receivedFile(QStringLiteral("Bob"), picture, QStringLiteral("beach.png"), {520, 180}));
  pm->HandleIncomingPM(QStringLiteral("Carol"),
                       {IncomingPm::Kind::Message, QStringLiteral("lunch later? <script>x</script>"), {}});
  pm->ShowPeerTyping(QStringLiteral("Bob"), QStringLiteral("Typing Status: (Typing..)"));
  // No Send follows, so this text stays in the input when the window opens.
  pm->input(pm->selectedSlot())->setPlainText(QStringLiteral("lovely"));
  pm->resize(560, 520);
  pm->show();
  return app.exec();
}
