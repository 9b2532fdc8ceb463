// Shows chat lines as members see them: a room view with ordinary lines and
// lines built from hostile member text, and a table's chat view. Every link
// click, right click and hover is printed with its link id.
#include "foundation/colorscheme.h"
#include "foundation/settingsstore.h"
#include "foundation/smileyfiles.h"
#include "foundation/windows/plaintext.h"
#include "rooms/chatline.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/clearpages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// Puts two chat views and a status label into one window, fills the views with fixed lines and
// then runs the event loop. The smiley files go to disk before a line is added. Room lines pass
// through the say lambda, which formats them with RoomLine using one shared set of settings and
// one time, while table lines go through GameLine. Clicks and right clicks in either view end in
// print, and hovering in the room view sets its tool tip and the status label.
void writeSmileys() {
  QDir().mkpath(AppPath(QStringLiteral("smiles")));
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id)
    if (!QFile::exists(Smileys::path(id))) BuildFileFromResource(Smileys::path(id), id, nullptr, nullptr);
}

void print(const char *what, const ViewLink &link) {
  // The byte arrays behind both qPrintable calls live until the whole printf statement ends, so
  // the pointers stay valid while it formats.
  std::printf("%s id=%s target=%s\n", what, qPrintable(link.id), qPrintable(link.target));
  // Output to a pipe or a file is held back in a buffer, so without the flush a click could show
  // up much later.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  writeSmileys();
  const ColorScheme colours;
  const ChatLineSettings settings;
  // Read once and used for each room line, so they all carry the same time however long the
  // filling takes.
  const QTime now = QTime::currentTime();
  const ChatLineStyle theirs{colours.color5, colours.color6, false, 2};
  const ChatLineStyle mine{colours.color9, colours.color10, false, 2};
  const ChatLineStyle host{colours.color7, colours.color8, false, 2};

  // Declared after the application object, so it is destroyed before it. The layout, both views
  // and the label have it as parent and go with it.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Chat view demo"));
  auto *layout = new QVBoxLayout(&window);
  auto *room = new ChatView(&window);
  auto *table = new ChatView(&window);
  auto *status = plainLabel(QStringLiteral("Chat Window"), &window);
  // The stretch factors share spare height 3 to 1 between room and table. The status label gets no
  // factor and keeps about its natural height.
  layout->addWidget(room, 3);
  layout->addWidget(table, 1);
  layout->addWidget(status);
  ClearChatBrowser(*room, colours);
  ClearGameBrowser(*table, 0x385044);

  // Captures by reference, which holds because it is called only inside main, while room, settings
  // and now exist.
  const auto say = [&](const QString &label, const ChatText &text, const ChatLineStyle &style) {
    room->appendLine(RoomLine(label, text, style, settings, now));
  };
  say(QStringLiteral("**ChanHost:"), QStringLiteral("Welcome to <b>Tavemo General Chat</b>!"), host);
  say(QStringLiteral("Ann:"),
      QStringLiteral("hi all ;1 ;12 o:-) :-D see www.example.com or https://tavemo.example/x"), theirs);
  say(QStringLiteral("Me:"), QStringLiteral("<i>hello</i> <font color='#008000'>there</font> &lt;3"), mine);
  say(QStringLiteral("Radio: "),
      ChatText(QStringLiteral("\u2022 Status:[<b>Online</b>] - [<b>128</b>kbps] - [")) +
          ChatText::link(ViewLinkId::Radio, QStringLiteral("http://127.0.0.1:5680"),
                         QStringLiteral("Listen")) +
          ChatText(QStringLiteral("]")),
      host);
  // Two room links in one line: the first is built by ChatText::link with the Join id, the second
  // is an anchor written in the text itself. The space in the first address is written as %20.
  say(QStringLiteral("Bob:"),
      QStringLiteral("join us in ") +
          ChatText::link(ViewLinkId::Join, QStringLiteral("tav://Card%20Players/"),
                         QStringLiteral("Card Players")) +
          QStringLiteral(" or <a href='tav://Lobby'>the lobby</a>"),
      theirs);
  // Hostile member text: none of it may act, load a file or break the page.
  say(QStringLiteral("Eve:"),
      QStringLiteral("<script>alert(1)</script>script gone, <b onclick='x()'>bold kept</b>"), theirs);
  say(QStringLiteral("Eve:"),
      QStringLiteral("<img src='/dev/zero'><img src='file:///etc/passwd'><img src='http://e.example/t.png'>"
                     "no pictures"),
      theirs);
  // The first two anchors bring an id attribute of their own, and the last has the smiley code ;12
  // both in its address and in its text.
  say(QStringLiteral("Eve:"),
      QStringLiteral("<a id='file' href='file:///etc/passwd'>forged file</a> "
                     "<a id='join' href='tav://Forged'>forged join</a> "
                     "<a href='javascript:alert(1)'>script link</a> <a href='http://e.example/;12'>;12</a>"),
      theirs);
  // Opens 30 tables inside one another, 90 tags in all, and closes none of them.
  say(QStringLiteral("Eve:"), QStringLiteral("<table><tr><td>").repeated(30) + QStringLiteral("no tables"),
      theirs);
  // The 300 letters in a row offer no space at which the line could wrap.
  say(QStringLiteral("Eve:"), QStringLiteral("long ") + QString(300, u'W') + QStringLiteral(" word"), theirs);
  say(QStringLiteral("<b>Eve</b>&Co:"), QStringLiteral("a nick is never markup"), theirs);
  // Addresses that would make a tool tip read a file: no links.
  say(QStringLiteral("Eve:"),
      QStringLiteral("<a href='http://x/<img&#160;src=/dev/zero>'>hover me</a> and "
                     "see http://x/&lt;img&#160;src=/dev/zero&gt; now"),
      theirs);
  // Sixty codes with no space between them, 180 characters in all.
  say(QStringLiteral("Eve:"), QStringLiteral(";12").repeated(60), theirs);

  table->appendLine(GameLine(QStringLiteral("\u00BB Game \u00AB "),
                             QStringLiteral("Ann wins the pot with a flush"), {0xD7C7FF, 0xD7C7FF, false, 2},
                             settings));
  table->appendLine(GameLine(QStringLiteral("Bob:"), QStringLiteral("nice hand &lt;b&gt; ;-)"),
                             {0xD7C7B6, 0xFFCCA2, false, 2}, settings));

  // Both views share the same handlers, so the printed line does not tell which view it came from.
  // The menu position is dropped.
  for (ChatView *view : {room, table}) {
    QObject::connect(view, &ChatView::linkClicked, [](const ViewLink &l) { print("click", l); });
    QObject::connect(view, &ChatView::contextMenuRequested,
                     [](const ViewLink &l, const QPoint &) { print("menu", l); });
  }
  QObject::connect(room, &ChatView::linkHovered, [room, status](const ViewLink &l) {
    setPlainToolTip(room, RoomViewToolTip(l));
    setPlainText(status, RoomViewToolTip(l));
  });

  window.resize(720, 560);
  window.show();
  return app.exec();
}
