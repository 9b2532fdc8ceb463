/*
 * Checks the exact HTML of chat lines, mostly by comparing whole strings. LineBody turns text into
 * markup with smiley pictures and links; RoomLine, PMLine and GameLine put the paragraph, nick
 * and, for the first two, a stamp around it; the Add functions build such a line and hand it to a
 * target, played here by small recording structs. Picture addresses depend on the TAVEMO_HOME
 * variable, which the whole process shares, so the tests that change it hold a TempHome.
 */
#include "rooms/chatline.h"
#include "rooms/addlines.h"
#include "rooms/viewlink.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Written out in full, so a change to the paragraph shows up here. The negative indent makes a
// hanging line: the first row starts at 22 - 20 = 2 pixels and wrapped rows at 22.
const QString P = QStringLiteral(
    "<p style='text-indent: -20px; margin-right: 22px; margin-left: 22px; margin-top: 0; margin-bottom: "
    "0;'>");
const QTime kNinePm(21, 5, 3);
// Nick colour, text colour, bold text, font size. The colour numbers hold red in the lowest byte,
// so their bytes appear turned round in the markup: 0xFF8080 becomes 8080FF and 0xFF0000 becomes
// 0000FF.
const ChatLineStyle kTheirs{0xFF8080, 0xFF0000, false, 2};

// Bold and underline here concern the nick alone; whether the text is bold comes with the line's
// style.
ChatLineSettings settings(bool timestamp, bool bold, bool underline, bool smiles = true) {
  return {timestamp, bold, underline, smiles};
}

class ChatLines : public ::testing::Test {
 protected:
  TempHome home;
  // The smiley picture markup, as the program folder gives it.
  QString pic(int id) const {
    return QStringLiteral("<img border='0' src='file://") + home.path() +
           QStringLiteral("/smiles/%1.gif'>").arg(id);
  }
  // Passes stamp and bold as on, though neither shows in a body: they belong to the line around
  // it. Expected bodies end in a blank, which LineBody adds unless the text is empty.
  QString body(const ChatText &text, bool smiles = true) const {
    return LineBody(text, settings(true, true, false, smiles));
  }
};

}  // namespace

// Hours 0 and 12 both show as 12, and 21 shows as 21 - 12 = 9 with no leading zero, while minutes
// and seconds keep two digits. The room form ends in a small am or pm without a blank, the private
// one in capitals after a blank.
TEST(ChatLineTime, RoomAndPrivateStampsUseTwelveHourClocks) {
  const struct {
    QTime time;
    const char *room;
    const char *pm;
  } cases[] = {{QTime(21, 5, 3), "9:05:03pm", "9:05:03 PM"},
               {QTime(0, 10, 0), "12:10:00am", "12:10:00 AM"},
               {QTime(12, 0, 59), "12:00:59pm", "12:00:59 PM"},
               {QTime(11, 59, 0), "11:59:00am", "11:59:00 AM"}};
  for (const auto &c : cases) {
    EXPECT_EQ(RoomTime(c.time), QLatin1String(c.room));
    EXPECT_EQ(PmTime(c.time), QLatin1String(c.pm));
  }
  EXPECT_EQ(RoomStamp(kNinePm), QStringLiteral("<font face='Arial' size='1'>[9:05:03pm]</font>"));
  EXPECT_EQ(PmStamp(kNinePm, 3), QStringLiteral("<font face='Arial' size='3'>|9:05:03 PM|</font>"));
}

TEST_F(ChatLines, WholeLinesAsTheSettingsAndTheTargetShapeThem) {
  const QString theirNick = QStringLiteral("<font color='8080FF' face='Arial' size='2'>");
  const QString theirText = QStringLiteral("<font color='0000FF' face='Arial' size='2'>");
  const QString roomStamp = QStringLiteral("<font face='Arial' size='1'>[9:05:03pm]</font>");
  const QString pmStamp = QStringLiteral("<font face='Arial' size='2'>|9:05:03 PM|</font>");
  const QString hi = QStringLiteral("hi");
  // Room and private lines have a hard blank before the nick even without a stamp; a table line
  // has neither. The private line turns a CR LF into a break tag, while the room line passes it on
  // as it is. Empty text gets no closing blank, and the label is escaped, so tags in a nick show
  // as text.
  const struct {
    const char *name;
    QString line;
    QString expected;
  } cases[] = {
      {"room, stamp, bold nick",
       RoomLine(QStringLiteral("Bob:"), hi, kTheirs, settings(true, true, false), kNinePm),
       P + roomStamp + "&nbsp;" + theirNick + "<b>Bob:</b></font>&nbsp;&nbsp;" + theirText +
           "hi </font></p>"},
      {"room, no stamp, underlined nick",
       RoomLine(QStringLiteral("Bob:"), hi, kTheirs, settings(false, false, true), kNinePm),
       P + "&nbsp;" + theirNick + "<u>Bob:</u></font>&nbsp;&nbsp;" + theirText + "hi </font></p>"},
      {"room, bold and underlined nick",
       RoomLine(QStringLiteral("Bob:"), hi, kTheirs, settings(false, true, true), kNinePm),
       P + "&nbsp;" + theirNick + "<b><u>Bob:</u></b></font>&nbsp;&nbsp;" + theirText + "hi </font></p>"},
      {"room, plain nick, bold body, size 3",
       RoomLine(QStringLiteral("Server: "), QStringLiteral("Rejoining chat room in 1 second(s)."),
                {0x9B8377, 0x9B8377, true, 3}, settings(false, false, false), kNinePm),
       P + "&nbsp;<font color='77839B' face='Arial' size='3'>Server: </font>&nbsp;&nbsp;"
           "<font color='77839B' face='Arial' size='3'><b>Rejoining chat room in 1 second(s). "
           "</b></font></p>"},
      {"room, empty text",
       RoomLine(QStringLiteral("Bob:"), QString(), kTheirs, settings(false, false, false), kNinePm),
       P + "&nbsp;" + theirNick + "Bob:</font>&nbsp;&nbsp;" + theirText + "</font></p>"},
      {"private message with its own stamp",
       PMLine(QStringLiteral("Bob:"), hi, kTheirs, settings(true, true, false), kNinePm),
       P + pmStamp + "&nbsp;" + theirNick + "<b>Bob:</b></font>&nbsp;&nbsp;" + theirText + "hi </font></p>"},
      {"private message without stamp keeps the blank",
       PMLine(QStringLiteral("Bob:"), hi, kTheirs, settings(false, true, false), kNinePm),
       P + "&nbsp;" + theirNick + "<b>Bob:</b></font>&nbsp;&nbsp;" + theirText + "hi </font></p>"},
      {"private message line breaks",
       PMLine(QStringLiteral("Bob:"), QStringLiteral("one\r\ntwo"), kTheirs, settings(false, false, false),
              kNinePm),
       P + "&nbsp;" + theirNick + "Bob:</font>&nbsp;&nbsp;" + theirText + "one<br>two </font></p>"},
      {"room lines keep line breaks",
       RoomLine(QStringLiteral("Bob:"), QStringLiteral("one\r\ntwo"), kTheirs, settings(false, false, false),
                kNinePm),
       P + "&nbsp;" + theirNick + "Bob:</font>&nbsp;&nbsp;" + theirText + "one\r\ntwo </font></p>"},
      {"table line, never a stamp",
       GameLine(QStringLiteral("Ann:"), hi, kTheirs, settings(true, true, false)),
       P + theirNick + "<b>Ann:</b></font>&nbsp;&nbsp;" + theirText + "hi </font></p>"},
      {"labels are text",
       RoomLine(QStringLiteral("<b>Eve</b>&Co:"), hi, kTheirs, settings(false, false, false), kNinePm),
       P + "&nbsp;" + theirNick + "&lt;b&gt;Eve&lt;/b&gt;&amp;Co:</font>&nbsp;&nbsp;" + theirText +
           "hi </font></p>"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
}

TEST_F(ChatLines, SmileyCodesAndEmoticonsBecomePictures) {
  // A code is a semicolon and a number, and its picture is that number plus 100: ;12 gives 112. At
  // most two digits are read, so ;100 is ;10 and a typed 0. 54 is no code, so ;54 is ;5 and a
  // typed 4. The emoticon with a leading o has to win over the shorter one inside it, or an o and
  // picture 149 would come out instead of 152.
  const struct {
    const char *text;
    QString body;
  } cases[] = {
      {";10", pic(110) + " "},
      {";54", pic(105) + "4 "},
      {";100", pic(110) + "0 "},
      {";12;1", pic(112) + pic(101) + " "},
      {"a;0 ; b;", "a;0 ; b; "},
      {"o:-)", pic(152) + " "},
      {"O:-) :-) =-O :-\\ :-( :-* ;-) [=)", pic(152) + " " + pic(149) + " " + pic(147) + " " + pic(139) +
                                                " " + pic(138) + " " + pic(128) + " " + pic(153) + " " +
                                                pic(143) + " "},
      {":-x:-X:-p:-P:-d:-D", pic(131) + pic(131) + pic(150) + pic(150) + pic(124) + pic(124) + " "},
      {":) :(", ":) :( "},
  };
  for (const auto &c : cases) EXPECT_EQ(body(QString::fromLatin1(c.text)), c.body) << c.text;

  // With the setting off they stay text, and link words still link.
  EXPECT_EQ(body(QStringLiteral(";10 :-) www.a.example"), false),
            QStringLiteral(";10 :-) <a target='_blank' href='http://www.a.example'>www.a.example</a> "));
}

TEST_F(ChatLines, LinkWordsBecomeAnchorsAndNothingElseIsTouched) {
  const struct {
    const char *text;
    const char *body;
  } cases[] = {
      {"see www.A.example now", "see <a target='_blank' href='http://www.A.example'>www.A.example</a> now "},
      {"WWW.Caps.example", "<a target='_blank' href='http://WWW.Caps.example'>WWW.Caps.example</a> "},
      {"https://s.example/x", "<a target='_blank' href='https://s.example/x'>https://s.example/x</a> "},
      {"http://", "<a target='_blank' href='http://'>http://</a> "},
      {"ftp://f.example mailto:a@b.example",
       "<a target='_blank' href='ftp://f.example'>ftp://f.example</a> "
       "<a target='_blank' href='mailto:a@b.example'>mailto:a@b.example</a> "},
      {"(http://x.example) \"www.q.example\"", "(http://x.example) &quot;www.q.example&quot; "},
      {"http://x.example/.", "<a target='_blank' href='http://x.example/.'>http://x.example/.</a> "},
      {"a  b", "a  b "},
      {"", ""},
      {"line\r\nwww.x.example", "line\r\nwww.x.example "},
      {"http://a.example/?x=1&amp;y=2",
       "<a target='_blank' href='http://a.example/?x=1&amp;y=2'>http://a.example/?x=1&amp;y=2</a> "},
      {"<b>www.b.example</b>", "<b><a target='_blank' href='http://www.b.example'>www.b.example</a></b> "},
      {"<a href='http://a.example/'>www.b.example</a>", "<a href='http://a.example/'>www.b.example</a> "},
      {"javascript:alert(1)", "javascript:alert(1) "},
      // A word counts as it reads: its dots may be written as references.
      {"see www&#46;r&#46;example",
       "see <a target='_blank' href='http://www.r.example'>www&#46;r&#46;example</a> "},
  };
  for (const auto &c : cases)
    EXPECT_EQ(body(QString::fromLatin1(c.text)), QString::fromLatin1(c.body)) << c.text;
}

// A room view shows a link's address as its tool tip, and a tool tip reads
// "<img src=...>" as a picture to load: a word whose address would hold a
// tag, a quote, any blank or a control or direction mark stays text, also
// when the word writes them as references.
TEST_F(ChatLines, LinkWordsThatCouldEndOrHideTheirAddressStayText) {
  // The marks come raw and as named, decimal and hexadecimal references, since a check of the
  // typed characters alone would miss the written ones. Here &#8203; is U+200B, a blank of no
  // width, and &#x202E; turns the reading direction.
  const QString words[] = {
      QStringLiteral("http://x/&lt;img&#160;src=/dev/zero&gt;"),
      QStringLiteral("http://x/&lt;img&nbsp;src=/dev/zero&gt;"),
      QStringLiteral("www.x.example/&#60;img&#xA0;src=a&#62;"),
      QStringLiteral("http://x/&quot;a"),
      QStringLiteral("http://x/`a"),
      QStringLiteral("http://x/a\tb"),
      QStringLiteral("http://x/a\u3000b"),
      QStringLiteral("http://x/a&#x2003;b"),
      QStringLiteral("http://x/a&#8203;b"),
      QStringLiteral("https://x/a&#x202E;b"),
      QStringLiteral("mailto:a@x&#x9F;b"),
  };
  for (const QString &word : words) {
    const QString shown = body(QStringLiteral("see ") + word + QStringLiteral(" now"));
    EXPECT_FALSE(shown.contains(QLatin1String("<a"))) << shown.toStdString();
  }
  // A line break inside a word is no part of an address either, nor is the
  // break a private message writes for it.
  const QString pm = PMLine(QStringLiteral("Eve:"), QStringLiteral("http://x.example/a\r\nb"), kTheirs,
                            settings(false, false, false), kNinePm);
  EXPECT_FALSE(pm.contains(QLatin1String("<a"))) << pm.toStdString();
  EXPECT_TRUE(pm.contains(QLatin1String("a<br>b"))) << pm.toStdString();

  // Ordinary addresses still link, their references resolved once.
  EXPECT_EQ(body(QStringLiteral("http://b\u00FCcher.example/a%20b?x=1&amp;y=2")),
            QStringLiteral("<a target='_blank' href='http://b\u00FCcher.example/a%20b?x=1&amp;y=2'>"
                           "http://b\u00FCcher.example/a%20b?x=1&amp;y=2</a> "));
  // The address gets the resolved character while the shown text keeps the reference. The
  // ampersand above is resolved too, then escaped again for the attribute, which is why it looks
  // untouched.
  EXPECT_EQ(body(QStringLiteral("www.e.example/&#126;me")),
            QStringLiteral("<a target='_blank' href='http://www.e.example/~me'>www.e.example/&#126;me</a> "));
}

// One line of codes cannot crowd the others out of a view: its first
// pictures show, in the order they are read, and the rest stay as typed.
TEST_F(ChatLines, ALineShowsAtMostFiftyPicturesAndTheRestAsTyped) {
  // The counts below are worked out from this limit: 2730 codes leave 2730 - 50 = 2680 as typed,
  // and after 30 codes only 20 of 30 emoticons still fit, which leaves 10.
  ASSERT_EQ(kMaxPicturesPerLine, 50);
  // Zero-width spaces are taken out, so the comparison sees only pictures and typed characters.
  // remove() works on a temporary string, and the plain auto return type copies the result before
  // that is gone.
  const auto shown = [&](const QString &text) { return body(text).remove(QChar(0x200B)); };
  // Places go by position in the line, not by the pass that finds the picture: in the second case
  // 49 codes and the emoticon fill all 50, so the ;12 behind them stays typed.
  const struct {
    const char *name;
    QString text;
    QString body;
  } cases[] = {
      {"a flood of one code", QStringLiteral(";12").repeated(2730),
       pic(112).repeated(50) + QStringLiteral(";12").repeated(2680) + " "},
      {"an emoticon read before codes of an earlier pass", QStringLiteral(";1").repeated(49) + ":-) ;12",
       pic(101).repeated(49) + pic(149) + " ;12 "},
      {"the count runs across tags",
       "<b>" + QStringLiteral(";1").repeated(30) + "</b>" + QStringLiteral("o:-)").repeated(30),
       "<b>" + pic(101).repeated(30) + "</b>" + pic(152).repeated(20) + QStringLiteral("o:-)").repeated(10) +
           " "},
  };
  for (const auto &c : cases) EXPECT_EQ(shown(c.text), c.body) << c.name;
}

// A member's anchor loses its id, and one with a file address or the program's own tavlink scheme
// loses its tags and keeps its text. A script goes with its content, a bold tag stays without its
// attributes, and a remote picture leaves only the closing blank.
TEST_F(ChatLines, HostileMemberTextIsReducedBeforeThePassesRun) {
  // Codes have to be told from references and attributes: the semicolon that ends &lt; is followed
  // by a 3 yet makes no picture, while the free ;3 gives 103. In the same way ;12 stays in an href
  // but turns into picture 112 in the shown text.
  const struct {
    const char *name;
    QString text;
    QString body;
  } cases[] = {
      {"script", "<script>alert(1)</script>hi", "hi "},
      {"event attributes", "<b onmouseover='x()'>hi</b>", "<b>hi</b> "},
      {"forged file link", "<a id='file' href='file:///etc/passwd'>f</a>", "f "},
      {"forged room link", "<a id='join' href='tav://Lobby'>j</a>", "<a href='tav://Lobby'>j</a> "},
      {"forged radio link", "<a id='radio' href='http://e.example/s'>r</a>",
       "<a href='http://e.example/s'>r</a> "},
      {"forged view link", "<a href='tavlink:file/%2Fetc%2Fpasswd'>x</a>", "x "},
      {"remote picture", "<img src='http://e.example/t.png'>", " "},
      {"an entity stays one", "&lt;3 ;3", "&lt;3 " + pic(103) + " "},
      {"a code inside an address stays text", "<a href='http://e.example/;12'>;12</a>",
       "<a href='http://e.example/;12'>" + pic(112) + "</a> "},
      {"a code ends a link word", "http://e.example/a;12",
       "<a target='_blank' href='http://e.example/a'>http://e.example/a</a>" + pic(112) + " "},
      {"markup in a link word keeps it from being one", "www.e.example/'><b>x",
       "www.e.example/&#39;&gt;<b>x</b> "},
  };
  for (const auto &c : cases) EXPECT_EQ(body(c.text), c.body) << c.name;
}

TEST_F(ChatLines, OurOwnLinksCarryTheirIdAndPicturesTheirFile) {
  const ChatText radio =
      ChatText(QStringLiteral("[<b>128</b>kbps] - [")) +
      ChatText::link(ViewLinkId::Radio, QStringLiteral("http://10.0.0.1:5680"), QStringLiteral("Listen")) +
      ChatText(QStringLiteral("]"));
  // The target is percent-encoded into one piece behind the id, colon as %3A and slash as %2F, so
  // the slash after "radio" is the only bare one.
  EXPECT_EQ(body(radio),
            QStringLiteral("[<b>128</b>kbps] - [<a href='tavlink:radio/http%3A%2F%2F10.0.0.1%3A5680'>"
                           "Listen</a>] "));

  const QString path = home.path(QStringLiteral("downloaded/my pic.png"));
  const ChatText picture =
      QStringLiteral("  ") + ChatText::link(ViewLinkId::Image, QUrl::fromLocalFile(path).toString(),
                                            ChatText::picture(path, ChatText::Fit::Width400));
  const QString address =
      QStringLiteral("file://") + home.path() + QStringLiteral("/downloaded/my%20pic.png");
  EXPECT_EQ(body(picture), QStringLiteral("  <a href='") +
                               ViewLink::href(ViewLinkId::Image, QUrl::fromLocalFile(path).toString()) +
                               QStringLiteral("'><img border='1' width='400' src='") + address +
                               QStringLiteral("'></a> "));
}

TEST(ChatLineFolder, APictureAddressEncodesTheBlanksOfTheProgramFolder) {
  TempHome home;  // puts the folder back afterwards
  QTemporaryDir parent;
  // This folder is not created: the address is made from the path alone.
  qputenv("TAVEMO_HOME", parent.filePath(QStringLiteral("my data's")).toUtf8());
  // The blank has to be encoded in the address, the apostrophe need not be. In the markup below
  // the same apostrophe is escaped, because it would end the single-quoted src attribute.
  EXPECT_EQ(SmileyAddress(153),
            QStringLiteral("file://") + parent.path() + QStringLiteral("/my%20data's/smiles/153.gif"));
  EXPECT_EQ(SmileyPicture(153), QStringLiteral("<img border='0' src='file://") + parent.path() +
                                    QStringLiteral("/my%20data&#39;s/smiles/153.gif'>"));
}

// The pictures' markup is made once, and again for a line built after the
// program folder changed: each line names the folder it was built in.
TEST(ChatLineFolder, SmileyPicturesFollowTheProgramFolder) {
  TempHome home;  // puts the folder back afterwards
  const ChatLineSettings smiles;
  QTemporaryDir first;
  QTemporaryDir second;
  // Going back to the first folder also catches markup kept from the second, not just markup made
  // once and never renewed.
  for (const QTemporaryDir *folder : {&first, &second, &first}) {
    qputenv("TAVEMO_HOME", folder->path().toUtf8());
    const QString body = LineBody(QStringLiteral(";12 :-)"), smiles);
    EXPECT_EQ(body, QStringLiteral("<img border='0' src='file://") + folder->path() +
                        QStringLiteral("/smiles/112.gif'> <img border='0' src='file://") + folder->path() +
                        QStringLiteral("/smiles/149.gif'> "));
  }
}

// The stamp's time is the local time of day now, to the millisecond.
TEST(ChatLineTime, LinesAreStampedWithTheLocalTimeNow) {
  for (int i = 0; i < 3; ++i) {
    // The stamp has to lie between two readings of the clock. One cut to whole seconds would fall
    // below the first reading, unless that fell exactly on a second.
    const QTime before = QTime::currentTime();
    const QTime stamp = LineTime();
    const QTime after = QTime::currentTime();
    if (after < before) continue;  // midnight came between
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
  }
}

TEST(ChatLinePages, BlankPagesInTheirColour) {
  // Here too the lowest byte is red: 0x332211 becomes #112233, this time with the hash sign that
  // the font colours of lines go without.
  EXPECT_EQ(BlankViewPage(0x332211),
            QStringLiteral("about:<body bgcolor='#112233' topmargin='0' leftmargin='0' "
                           "style='width:100%;overflow-x:hidden'></body>"));
  EXPECT_EQ(
      GameViewPage(0x385044),
      QStringLiteral("about:<style type='text/css'>body {scrollbar-arrow-color: white;scrollbar-base-color: "
                     "black;scrollbar-dark-shadow-color: white;scrollbar-track-color: "
                     "white;scrollbar-face-color: '#445038';scrollbar-shadow-color: "
                     "white;scrollbar-highlight-color: silver;scrollbar-3d-light-color: black;}</style><body "
                     "bgcolor='#445038' topmargin='0' leftmargin='0' "
                     "style='width:100%;overflow-x:hidden'></body>"));
}

namespace {

// Plays the room window. Names are looked up in lower case, so the keys in tabs have to be lower
// case too, and a room without a tab gives nullopt. A tab whose picture was not set has no entry
// in images, which lets the test see that the selected one was left alone.
struct FakeRooms : RoomLineTarget {
  std::map<QString, int> tabs;  // lower-case caption -> index
  int selected = 0;
  std::map<int, int> images;
  QList<QPair<QString, int>> lines;

  std::optional<int> FindRoomTab(const QString &room) const override {
    const auto it = tabs.find(room.toLower());
    return it == tabs.end() ? std::nullopt : std::optional<int>(it->second);
  }
  bool IsSelectedRoom(int roomIndex) const override { return roomIndex == selected; }
  void SetRoomTabImage(int roomIndex, int image) override { images[roomIndex] = image; }
  void AddChat(const QString &html, int roomIndex) override { lines.append({html, roomIndex}); }
};

struct FakePm : PmLineTarget {
  QList<QPair<QString, QString>> lines;
  void AddChat(const QString &html, const QString &nick) override { lines.append({html, nick}); }
};

struct FakeTable : GameLineTarget {
  QStringList lines;
  void AddChat2(const QString &html) override { lines.append(html); }
};

}  // namespace

TEST(AddLines, EachBuilderHandsItsLineToItsTarget) {
  TempHome home;
  const ChatLineSettings s = settings(false, false, false);
  FakeRooms rooms;
  rooms.tabs = {{QStringLiteral("lobby"), 1}, {QStringLiteral("games"), 3}};
  rooms.selected = 1;
  AddRoomLine(rooms, QStringLiteral("LOBBY"), QStringLiteral("Bob:"), QStringLiteral("hi"), 0xFF8080,
              0xFF0000, false, 2, true, s, kNinePm);
  AddRoomLine(rooms, QStringLiteral("Games"), QStringLiteral("Bob:"), QStringLiteral("hi"), 0xFF8080,
              0xFF0000, false, 2, true, s, kNinePm);
  AddRoomLine(rooms, QStringLiteral("Games"), QStringLiteral("Me:"), QStringLiteral("hi"), 0xFF8080, 0xFF0000,
              false, 2, false, s, kNinePm);
  AddRoomLine(rooms, QStringLiteral("Nowhere"), QStringLiteral("Bob:"), QStringLiteral("hi"), 0xFF8080,
              0xFF0000, false, 2, true, s, kNinePm);
  // Four calls but three lines: the room without a tab is dropped. The ASSERT keeps the indexing
  // below within the list.
  ASSERT_EQ(rooms.lines.size(), 3);
  EXPECT_EQ(rooms.lines[0].first,
            RoomLine(QStringLiteral("Bob:"), QStringLiteral("hi"), kTheirs, s, kNinePm));
  EXPECT_EQ(rooms.lines[0].second, 1);
  EXPECT_EQ(rooms.lines[1].second, 3);
  // The selected tab keeps its picture; another one shows the unread picture.
  EXPECT_EQ(rooms.images, (std::map<int, int>{{3, kUnreadTabImage}}));

  FakePm pm;
  AddPMLine(pm, QStringLiteral("Bob"), QStringLiteral("Bob:"), QStringLiteral("hi"), 0xFF8080, 0xFF0000,
            false, 2, s, kNinePm);
  ASSERT_EQ(pm.lines.size(), 1);
  EXPECT_EQ(pm.lines[0].first, PMLine(QStringLiteral("Bob:"), QStringLiteral("hi"), kTheirs, s, kNinePm));
  EXPECT_EQ(pm.lines[0].second, QStringLiteral("Bob"));

  FakeTable table;
  AddGameLine(table, QStringLiteral("Ann:"), QStringLiteral("hi"), 0xFF8080, 0xFF0000, false, 2, s);
  EXPECT_EQ(table.lines, QStringList{GameLine(QStringLiteral("Ann:"), QStringLiteral("hi"), kTheirs, s)});
}
