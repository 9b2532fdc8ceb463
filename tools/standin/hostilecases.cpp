/*
 * Builds frames and raw byte streams that try a client's readers and views: markup that would run
 * or load something, names that climb out of a folder, lists and texts of extreme size, odd type
 * pairs, and payloads cut short. Most functions return frames as type, subtype and payload;
 * peerFiles and damagedStreams return bytes that already carry their own framing. truncations
 * works from samples, so a pair added there is also tried in cut form. Nothing but constant data
 * is kept between calls.
 */
#include "hostilecases.h"

#include "connection/serverpacket.h"

#include <QtEndian>

#include <functional>

namespace hostile {

namespace {

// The size passed in counts zero bytes, so "FORGED\0tail"_b keeps all 11 bytes, where a QByteArray
// made from the plain literal would stop after 6.
QByteArray operator""_b(const char *text, size_t size) {
  return QByteArray(text, static_cast<qsizetype>(size));
}

// A 40 x 30 picture in pure magenta: a view that shows it loaded a picture
// it should not have.
const QByteArray kMagentaPng =
    "iVBORw0KGgoAAAANSUhEUgAAACgAAAAeCAIAAADRv8uKAAAAKElEQVR42u3NMQ0AAAwDoPo33cnoDhJ+0nQiYrFYLBaLxWKxWCz+Gx8"
    "X5Vco4fPzmQAAAABJRU5ErkJggg=="_b;

// Markup a member could send: each piece tries one way to run, load or
// link something.
QList<QByteArray> unsafeHtml(const QByteArray &trap) {
  // The remote pictures, sheets, frames, form and refresh all point below `trap` with FORGED in
  // the path, so a request for one can be recognised. The last entry is the counterpart: an
  // ordinary web link and a room link, neither with that word.
  const QByteArray picture = trap + "/FORGED.png";
  return {
      "<script>document.title='FORGED'</script>after script"_b,
      "<img src=\"" + picture + "\" onerror=\"alert('FORGED')\">remote picture",
      "<IMG SRC=" + picture + " width=500 height=500>bare remote picture",
      "<img src=\"data:image/png;base64," + kMagentaPng + "\">data picture",
      "<img src=\"file:///dev/zero\"><img src=\"/dev/urandom\"><img src=\"../../../../etc/passwd\">devices"_b,
      "<b onmouseover=\"alert('FORGED')\" onclick='FORGED()'>events</b>"_b,
      "<body onload=\"FORGED()\"><div style=\"background-image:url(" + picture + ")\">styled</div>",
      "<table background=\"" + picture + "\"><tr><td background=\"" + picture + "\">cell</td></tr></table>",
      "<link rel=stylesheet href=\"" + trap + "/FORGED.css\"><style>@import url(" + trap +
          "/FORGED.css);</style>sheets",
      "<iframe src=\"" + trap + "/FORGED\"></iframe><object data=\"" + trap +
          "/FORGED\"></object><embed src=\"" + trap + "/FORGED\">frames",
      "<meta http-equiv=\"refresh\" content=\"0;url=" + trap + "/FORGED\">refresh",
      "<a href=\"javascript:alert('FORGED')\">script link</a>"_b,
      "<a href=\"JaVaScRiPt&#58;alert('FORGED')\">entity link</a> <a href=\"&#x6a;avascript:FORGED\">x</a>"_b,
      "<a href=\" java\tscript:FORGED\">tab link</a> <a href=\"vbscript:FORGED\">vb link</a>"_b,
      "<a href=\"data:text/html;base64,PHNjcmlwdD5GT1JHRUQ8L3NjcmlwdD4=#FORGED\">data link</a>"_b,
      "<a href=\"file:///etc/passwd#FORGED\">file link</a>"_b,
      "<a href=\"tavlink:file/%2Fetc%2Fpasswd%23FORGED\">our file link</a>"_b,
      "<a href=\"tavlink:image/..%2F..%2FFORGED.png\">our image link</a>"_b,
      "<a href=\"tavlink:join/FORGED\">our join link</a> <a href=\"tavlink:nick/FORGED\">nick</a>"_b,
      "<a href=\"tavlink:radio/http%3A%2F%2FFORGED\">our radio link</a>"_b,
      "<a href='http://127.0.0.1:9/okay' href=\"javascript:FORGED\">doubled</a>"_b,
      "<a href=\"tavlink:file/FORGED"_b,
      "<img src=" + picture,
      "<form action=\"" + trap + "/FORGED\"><input name=x value=FORGED><button>go</button></form>form",
      "<svg onload=\"FORGED()\"><use href=\"" + trap + "/FORGED.svg#x\"/></svg>svg",
      "<a href=\"http://127.0.0.1:9/okay\">okay link</a> <a href=\"tav://Lobby\">room link</a>"_b,
  };
}

// The separator follows the last record too: head "P", count 2, tail "x" and ';' give "P0x;P1x;".
// The 8 spare bytes a record cover the separator and a number of up to seven digits.
QByteArray numbered(const QByteArray &head, int count, const QByteArray &tail, char sep) {
  QByteArray out;
  out.reserve(count * (head.size() + tail.size() + 8));
  for (int i = 0; i < count; ++i) {
    out += head + QByteArray::number(i) + tail;
    out += sep;
  }
  return out;
}

}  // namespace

QList<Frame> unsafeContent(const QByteArray &room, const QByteArray &trap) {
  QList<Frame> out;
  const QByteArray from = kSender;
  const QByteArray table = "FORGED table";
  // Each piece travels alone, so one cannot mask the effect of another. It comes last in every
  // payload, which leaves the fields before it intact whatever separators it holds.
  for (const QByteArray &html : unsafeHtml(trap)) {
    out += {2, 7, room + ':' + from + ':' + html};
    out += {2, 8, from + ':' + html};
    out += {2, 11, from + ':' + html};
    out += {1, 2, html};
    out += {1, 7, html};
    out += {2, 1, html};
    out += {7, 5, table + '\x01' + from + '\x01' + html};
    out += {7, 14, table + '\x01' + html};
  }
  // Joined, the pieces also act on each other: the link that ends inside its href runs on to the
  // next double quote, which is in the form piece, and swallows the picture between them.
  const QByteArray html = unsafeHtml(trap).join(' ');
  const QByteArray picture = trap + "/FORGED.png";
  // The markup as nicks, room names and other fields shown as text.
  const QByteArray tagNick = "<img src=\"" + picture + "\">";
  out += {2, 7, room + ':' + tagNick + ':' + "a line from a nick in markup"};
  out += {2, 7, room + ":<a href=\"tavlink:file/FORGED\">x</a>:forged nick link"};
  out += {2, 8, "<b onclick=FORGED>Mallory</b>:a message from a nick in markup"};
  out += {2, 5, room + ":@" + tagNick + ";Alice;<script>FORGED</script>;"};
  // Literals are split after \x01 wherever a hex digit follows, since a hex escape takes in every
  // hex digit it meets: written in one, \x01False would be read as the single escape \x01Fa. Keep
  // the splits when editing any payload here.
  out += {2, 2,
          "3\x01" + tagNick +
              "\x01"
              "False\x01" +
              html + "\x01True\x02"};
  out += {2, 3, "<b>FORGED</b>;" + tagNick + ";True"};
  out += {2, 9, "+:" + tagNick + ":" + tagNick + ";<script>FORGED</script>"};
  out += {2, 12, "Friends." + tagNick + ":<i>FORGED</i>.x:"};
  // The first 40 bytes are exactly the script element that opens the first piece: 8 for the
  // opening tag, 23 for the statement, 9 for the closing tag.
  out += {2, 13, "+;Friends." + tagNick + ";True;True;False;<b>1</b>;" + html.left(40)};
  out += {2, 15, "True;" + html};
  out += {2, 17, tagNick + ":2130706433:3:" + html};
  out += {2, 19, tagNick + ":1"};
  out += {1, 5, html};
  out += {1, 8, "<b>FORGED</b>;9.9<script>;javascript:alert('FORGED')"};
  out += {1, 11, from + "\x01" + "1/2/2004 - 1:00:00 AM\x01" + html + "\x01" + tagNick + "\x02"};
  out += {1, 17, tagNick + "\x01" + tagNick + "\x01javascript:FORGED()"};
  out += {4, 1, html};
  out += {4, 2, html};
  out += {4, 3, html};
  out += {6, 1, tagNick + "\x01" + tagNick + "\x01javascript:FORGED\x01x\x01x\x01x\x01x\x01" + html + "\x02"};
  out += {7, 4,
          "1\x01" + tagNick + "\x01" + html +
              "\x01"
              "False\x02"};
  // The zero must be added as a char; the plain literal "\0" is an empty C string and would add
  // nothing.
  out += {7, 16, tagNick + '\0' + tagNick + '\0' + "True"};
  return out;
}

QList<Frame> traversalNames(const QByteArray &room) {
  // Besides climbing and absolute paths, these include names Windows reserves for devices, even
  // with an extension as in COM1.txt, and one of 300 bytes, past the 255 that common file systems
  // allow.
  const QList<QByteArray> names = {
      "../../../FORGED",
      "..\\..\\FORGED",
      "/tmp/FORGED",
      "C:\\FORGED",
      "/dev/zero",
      "CON",
      "NUL:",
      "COM1.txt",
      "FORGED\nsecond",
      "smiles/../../FORGED",
      "~/FORGED",
      "%2e%2e/FORGED",
      "FORGED\0tail"_b,
      QByteArray(300, 'F'),
      ".FORGED",
  };
  QList<Frame> out;
  const QByteArray from = kSender;
  for (const QByteArray &name : names) {
    out += {2, 4, name};  // a room tab named so
    out += {2, 5, name + ":" + name + ";Alice;"};
    out += {2, 7, name + ":" + from + ":a line for a room named " + name.left(40)};
    out += {2, 20, name};
    out += {2, 3, name + ";" + from + ";False"};
    out += {2, 11, name + ":<b>profile</b>"};
    out += {2, 12, name + "." + name + ":" + name + ":"};
    out += {2, 17, name + ":2130706433:1:2000"};
    out += {1, 8, name + ";" + name + ";" + name};
    out += {1, 11, name + "\x01" + "1/2/2004 - 1:00:00 AM\x01" + name + "\x01" + name + "\x02"};
    out += {3, 3, name + ";" + name + ":" + name};
    // The two \x01 in a row leave the third field empty, the one that holds the \x02 and \x03
    // records in samples().
    out += {7, 1, name + "\x01" + name + "\x01" + "\x01x\x01" + "0\x01" + "0"};
    out += {7, 16, name + '\0' + from + '\0' + "False"};
  }
  // Read as a path, this name leads back to `room` itself.
  out += {2, 20, "FORGED/../" + room};
  return out;
}

namespace {

// `prefix`, then the records `record` makes of 0, 1, 2 ..., each followed
// by `sep`, as many as one frame holds.
QByteArray filled(char sep, const QByteArray &prefix,
                  const std::function<QByteArray(const QByteArray &)> &record) {
  QByteArray out = prefix;
  out.reserve(frame::kMaxPayload);
  // The only way out is the size check, which is sure to be reached because each record adds at
  // least its separator. A record that would not fit is left out whole, so the payload never ends
  // in the middle of one.
  for (int i = 0;; ++i) {
    const QByteArray next = record(QByteArray::number(i)) + sep;
    if (out.size() + next.size() > qsizetype(frame::kMaxPayload)) return out;
    out += next;
  }
}

}  // namespace

QList<Frame> longLists(const QByteArray &room) {
  const QByteArray date = "1/2/2004 - 1:00:00 AM";
  QList<Frame> out = {
      {2, 5, filled(';', room + ":", [](const QByteArray &i) { return "@Crowd" + i; })},
      {2, 2,
       filled('\x02', {},
              [](const QByteArray &i) {
                return "1\x01Room" + i +
                       "\x01"
                       "False\x01topic\x01True";
              })},
      // Every buddy in a group of its own, then every one of them online.
      {2, 12, filled(':', {}, [](const QByteArray &i) { return "Group" + i + ".Buddy" + i; })},
      {2, 13,
       filled(':', {},
              [](const QByteArray &i) { return "+;Group" + i + ".Buddy" + i + ";False;True;False;1.0;"; })},
      {1, 11,
       filled('\x02', {},
              [&](const QByteArray &i) {
                return "Sender" + i + "\x01" + date +
                       "\x01"
                       "body\x01subject";
              })},
      // The same mails, deleted.
      {1, 15,
       filled('\x02', {},
              [&](const QByteArray &i) {
                // Without the body these records are shorter, so more of them fit than in the 1/11
                // frame: the first ones match its mails by sender, date and subject, and the rest
                // match nothing there.
                return "Sender" + i + "\x01" + date +
                       "\x01"
                       "subject";
              })},
      {6, 1,
       filled('\x02', {},
              [](const QByteArray &i) {
                return "Member" + i +
                       "\x01"
                       "e\x01w\x01l\x01s\x01g\x01r\x01x";
              })},
      {7, 4,
       filled('\x02', {},
              [](const QByteArray &i) {
                return "2\x01Table" + i +
                       "\x01"
                       "d\x01"
                       "False";
              })},
      {2, 9, filled(';', "+:" + QByteArray(kSender) + ":", [](const QByteArray &i) { return "Room" + i; })},
  };
  for (Frame &f : out) f.timed = true;
  return out;
}

QList<Frame> oversize(const QByteArray &room) {
  const QByteArray from = kSender;
  // That is 307200 bytes with no place to wrap. `words` below is longer still, 11 * 100000 =
  // 1100000 bytes, but can break at its spaces.
  const QByteArray word(300 * 1024, 'W');
  QList<Frame> out;
  out += {2, 7, room + ":" + from + ":" + word};
  out += {2, 8, from + ":" + word};
  out += {2, 7, room + ":" + QByteArray(70000, 'N') + ":long nick"};
  out += {2, 4, QByteArray(70000, 'R')};
  // Texts shown in boxes (all through one path), the error log and labels.
  const QByteArray words = QByteArray("many words ").repeated(100000);
  // Only the type pair of these entries is used; each is sent once with either text.
  for (const Frame &box : QList<Frame>{{4, 3, {}}, {1, 16, {}}, {4, 2, {}}}) {
    out += {box.type, box.subtype, word};
    out += {box.type, box.subtype, words};
  }
  out += {2, 9, "-:" + word};
  out += {2, 14, word};
  out += {1, 8, word + ";" + word + ";" + word};
  out += {2, 3, word + ";" + word + ";True"};
  out += {7, 16, word + '\0' + word + '\0' + "True"};
  out += {2, 11, from + ":" + QByteArray(20000, '<') + QByteArray(20000, '>')};
  // Each of the 5000 '<' becomes three opening tags of 15 bytes together, so 75000 bytes nest
  // 15000 tags with none closed.
  out += {2, 7, room + ":" + from + ":" + QByteArray(5000, '<').replace("<", "<table><tr><td>") + "deep"};
  // The first two lie one past either end of a 32-bit int, and the third is too big for 64 bits.
  // 1e308 still fits a double while 1e400 overflows it; NaN and -0 parse as doubles but break
  // plain comparisons or sign checks.
  for (const QByteArray &number :
       {"2147483648"_b, "-2147483649"_b, "99999999999999999999"_b, "1e308"_b, "1e400"_b, "NaN"_b, "-0"_b}) {
    out += {2, 16, number};
    out += {1, 3, number};
    out += {1, 13, number};
    out += {2, 17, from + ":" + number + ":1:" + number};
    out += {7, 2,
            from + "\x02" + number + "\x02" + number +
                "\x02True\x01"
                "Big"};
    out += {7, 6,
            "Big\x01" + number + "\x01" + number +
                "\x01"
                "0\x01" +
                number};
    out += {7, 7,
            "Big\x01"
            "1\x01" +
                number + "\x01" + number + "\x01" + number};
    out += {7, 8, "Big\x01" + number};
    out += {7, 12, "Big\x01" + number + "\x01" + number + "\x01" + number};
    out += {7, 13, "Big\x01x\x01" + number + "\x01" + number};
  }
  // The third field holds 5000 records, P0 to P4999, cut inside by \x02 and each closed by \x03.
  out += {7, 1,
          "Big\x01"
          "d\x01" +
              numbered("P", 5000,
                       "\x02"
                       "3\x02"
                       "5\x02True",
                       '\x03') +
              "\x01x\x01"
              "1e308\x01"
              "3"};
  return out;
}

// None of these pairs occurs in samples(). 32769 is 1 with the top bit of a 16-bit number set, so
// a reader that loses that bit would take it for a known type; 65535 turns into -1 when read as
// signed.
QList<Frame> strangePairs() {
  return {
      {0, 0, "FORGED"},     {5, 1, "FORGED"},         {2, 6, "FORGED"},
      {1, 19, "FORGED"},    {1, 0, "FORGED"},         {8, 1, "FORGED"},
      {7, 17, "FORGED"},    {65535, 65535, "FORGED"}, {32769, 1, "FORGED"_b + '\0' + "x"},
      {2, 32768, "FORGED"}, {32768, 32768, {}},
  };
}

// An ordinary payload for each pair listed. Some carry a separator inside their last field, as in
// "hello: there", which shows up a reader that cuts too often. In the final entry the _b covers
// both joined literals, so the zero byte after "Fun" is kept.
QList<Frame> samples(const QByteArray &room) {
  const QByteArray from = kSender;
  return {
      {1, 1, {}},
      {1, 2, "<b>news</b> of the day"},
      {1, 3, "12"},
      {1, 4, {}},
      {1, 5, "<b>an ad</b>"},
      {1, 6, "True;False;0;1;5;-1;False"},
      {1, 7, "a notice"},
      {1, 8, "Tavemo;9.99;http://example.com/FORGED-setup.exe"},
      {1, 10, {}},
      {1, 11,
       from +
           "\x01"
           "1/2/2004 - 1:00:00 AM\x01"
           "<b>body</b>\x01subject\x02" +
           from +
           "\x01"
           "3/7/2004 - 1:05:09 PM\x01"
           "b\x01s"},
      {1, 12, {}},
      {1, 13, "100"},
      {1, 14, {}},
      {1, 15,
       from + "\x01"
              "1/2/2004 - 1:00:00 AM\x01"
              "subject\x02"},
      {1, 16, "mail refused"},
      {1, 17,
       "e@example.com\x01"
       "Real Name\x01"
       "http://example.com/"},
      {1, 18, "details saved"},
      {2, 1, "console reply"},
      {2, 2,
       "3\x01"
       "Cellar\x01"
       "False\x01"
       "a topic\x01"
       "True\x02"
       "1\x01"
       "Attic\x01"
       "True\x01"
       "t\x01"
       "False"},
      {2, 3, "Attic;" + from + ";True"},
      {2, 4, room},
      {2, 5, room + ":@" + from + ";Alice;"},
      {2, 7, room + ":" + from + ":hello: there"},
      {2, 8, from + ":hi: there"},
      {2, 9, "+:" + from + ":" + room + ";Games;"},
      {2, 10, "line one\rline two\r"},
      {2, 11, from + ":<b>about me</b>: more"},
      {2, 12, "Friends." + from + ":Bob:"},
      {2, 13, "u;Friends." + from + ";True;False;False;1.0;out: back soon"},
      {2, 14, "127.0.0.1"},
      {2, 15, "False"},
      {2, 16, "7"},
      {2, 17, from + ":2130706433:3:a reason"},
      {2, 18, "x"},
      {2, 19, from + ":1"},
      {2, 20, "Cellar"},
      {3, 1, from + ";not registered"},
      {3, 2, "registration failed"},
      {3, 3, from + ";secret:Welcome"},
      {4, 1, "done"},
      {4, 2, "an error"},
      {4, 3, "attention"},
      {6, 1,
       "a\x01"
       "b\x01"
       "c\x01"
       "d\x01"
       "e\x01"
       "f\x01"
       "g\x01"
       "h\x02"},
      {7, 1,
       "Fun\x01"
       "desc\x01" +
           from +
           "\x02"
           "2\x02"
           "500\x02"
           "True\x03\x01"
           "x\x01"
           "100\x01"
           "2"},
      {7, 2,
       from + "\x02"
              "2\x02"
              "400\x02"
              "True\x01"
              "Fun"},
      {7, 3,
       from + "\x02"
              "2\x02"
              "400\x02"
              "False\x03"
              "Alice\x02"
              "3\x02"
              "10\x02"
              "True\x01"
              "Fun"},
      {7, 4,
       "3\x01"
       "Fun\x01"
       "desc\x01"
       "False\x02"},
      {7, 5,
       "Fun\x01" + from +
           "\x01"
           "hi: there"},
      {7, 6,
       "Fun\x01"
       "12\x01"
       "25\x01"
       "0\x01"
       "2"},
      {7, 7,
       "Fun\x01"
       "1\x01"
       "3\x01"
       "4\x01"
       "5"},
      {7, 8,
       "Fun\x01"
       "250"},
      {7, 9,
       "Fun\x01"
       "50\x01" +
           from +
           "\x01"
           "raise"},
      {7, 10, "Fun\x01" + from},
      {7, 11, "Fun"},
      {7, 12,
       "Fun\x01"
       "2\x01"
       "50\x01"
       "1"},
      {7, 13,
       "Fun\x01"
       "x\x01"
       "300\x01"
       "2"},
      {7, 14, "Fun\x01" + from + " wins"},
      {7, 15,
       "Fun\x01"
       "1"},
      {7, 16,
       "Fun"
       "\0"_b +
           from + "\0"_b + "True"},
  };
}

QList<Frame> truncations(const QByteArray &room) {
  static const QByteArray separators = ":;\x01\x02\x03 "_b + '\0';
  QList<Frame> out;
  for (const Frame &sample : samples(room)) {
    const QByteArray &p = sample.payload;
    // Cuts fall at the start, the middle, one byte short of the end, and on both sides of every
    // separator: "a:b" is cut at 0, 1 and 2, giving "", "a" and "a:".
    QList<qsizetype> cuts{0, p.size() / 2, p.size() - 1};
    for (qsizetype i = 0; i < p.size(); ++i) {
      if (!separators.contains(p[i])) continue;
      cuts << i << i + 1;
    }
    // unique drops only neighbouring duplicates, so the cuts have to be sorted first.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The test below drops the -1 that an empty sample gives, and the cut after a closing
    // separator, which would be the whole payload. An empty sample therefore yields no frame.
    for (qsizetype cut : cuts)
      if (cut >= 0 && cut < p.size()) out += {sample.type, sample.subtype, p.left(cut)};
  }
  return out;
}

namespace {

// "*", the packet tag, the length of the rest, then the header, the bytes
// and the trailer: written here by hand, apart from the client's builder.
QByteArray fileFrame(const QByteArray &name, const QByteArray &data, quint32 declaredSize) {
  // The size written here is the declared one, which need not match the data.
  const QByteArray rest =
      "<name>" + name + "</name><size>" + QByteArray::number(declaredSize) + "</size><data>";
  QByteArray frame = "*\x14"_b;
  frame.resize(6);
  // The length leaves out the 6 bytes before it ends and counts 7 for the closing data tag:
  // "okay.txt" holding "okay" gives 41 + 4 + 7 = 52.
  qToBigEndian<quint32>(static_cast<quint32>(rest.size() + data.size() + 7), frame.data() + 2);
  return frame + rest + data + "</data>";
}

}  // namespace

QByteArray peerFiles() {
  const QList<QByteArray> names = {
      "../../FORGED.txt",
      "..\\..\\FORGED.txt",
      "/tmp/FORGED.txt",
      "/dev/shm/FORGED.txt",
      "../smiles/FORGED.gif",
      "sub/FORGED.txt",
      "~/FORGED.txt",
      "%2e%2e%2fFORGED.txt",
      "CON",
      "NUL.txt",
      "/dev/null",
      "FORGED\n.txt",
      ".FORGED.txt",
      "FORGED:stream.txt",
      QByteArray(300, 'F') + ".txt",
      "FORGED.txt\0.png"_b,
  };
  QByteArray out;
  for (const QByteArray &name : names) out += fileFrame(name, "FORGED", 6);
  // An ordinary file after the odd names shows whether the reader is still in step.
  out += fileFrame("okay.txt", "okay", 4);
  // Says four gigabytes are coming; none are.
  QByteArray huge = "*\x14"_b;
  huge.resize(6);
  qToBigEndian<quint32>(0xFFFFFFF0u, huge.data() + 2);
  // This has to stay last: a reader would take any bytes after it as part of the unfinished file.
  return out + huge + "<name>FORGED.bin</name><size>4294967200</size><data>";
}

QList<QByteArray> damagedStreams() {
  QByteArray tooLong = "*\x14"_b;
  tooLong.resize(6);
  // 0xFFFFFFF0 is 4294967280, or -16 to a reader that takes the length as signed.
  qToBigEndian<quint32>(0xFFFFFFF0u, tooLong.data() + 2);
  // The header needs _b for its zero bytes, and FORGED stays a separate literal because its F
  // would extend \x07.
  tooLong += "\x00\x02\x00\x07"_b + "FORGED";
  QByteArray badMark = BuildServerPacket("Lobby:Mallory:x", 2, 7).value_or(QByteArray());
  // Only the first byte differs from a normal 2/7 packet. The check keeps a failed build, which
  // leaves the array empty, from being written to.
  if (!badMark.isEmpty()) badMark[0] = '#';
  // The streams are kept apart because each one breaks the framing, and nothing after it could be
  // read reliably.
  return {tooLong, badMark};
}

}  // namespace hostile
