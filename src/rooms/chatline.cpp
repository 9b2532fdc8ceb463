#include "rooms/chatline.h"

#include "foundation/chatsettings.h"
#include "foundation/colornotation.h"
#include "foundation/htmlsanitizer.h"
#include "foundation/settingsstore.h"
#include "foundation/smileyfiles.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString clock(const QTime &time, QLatin1StringView separator, bool upper) {
  // Every line is stamped: written digit by digit, with no formatting
  // machinery.
  const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  QString out;
  out.reserve(14);
  if (hour >= 10) out += QLatin1Char('1');
  out += QLatin1Char(char('0' + hour % 10));
  for (const int part : {time.minute(), time.second()}) {
    out += QLatin1Char(':');
    out += QLatin1Char(char('0' + part / 10));
    out += QLatin1Char(char('0' + part % 10));
  }
  out += separator;
  const bool am = time.hour() < 12;
  out += upper ? QLatin1StringView(am ? "AM" : "PM") : QLatin1StringView(am ? "am" : "pm");
  return out;
}

html::Fragment pictureToken(int pictureId) {
  return {html::Token::element(QStringLiteral("img"), SmileyPicture(pictureId))};
}

QList<html::Replacement> makeSmileyTable() {
  QList<html::Replacement> smileys;
  smileys.reserve(53 + qsizetype(EmoticonTable.size()));
  // Two-digit codes first, so ";12" never reads as ";1" and a "2".
  for (int n = 10; n <= 53; ++n) smileys.append({u';' + QString::number(n), pictureToken(100 + n)});
  for (int n = 1; n <= 9; ++n) smileys.append({u';' + QString::number(n), pictureToken(100 + n)});
  for (const Emoticon &e : EmoticonTable)
    smileys.append({QString::fromLatin1(e.text), pictureToken(e.pictureId)});
  return smileys;
}

// The codes and their pictures' markup, made once: the markup names the
// program folder, so a line that got a picture looks whether the folder
// moved since the table was made, and if it did, gets its pictures again
// from a table made anew. Lines are built on the UI thread alone.
void replaceSmileys(html::Fragment &fragment) {
  static QString folder;
  static QList<html::Replacement> table;
  if (table.isEmpty()) {
    folder = AppFolder();
    table = makeSmileyTable();
  }
  const html::Fragment typed = fragment;
  if (html::ReplaceInText(fragment, table, kMaxPicturesPerLine) == 0) return;
  if (QString now = AppFolder(); now != folder) {
    folder = std::move(now);
    table = makeSmileyTable();
    fragment = typed;
    html::ReplaceInText(fragment, table, kMaxPicturesPerLine);
  }
}

// What a word of text and entity tokens reads as.
QString wordText(const html::Fragment &word) {
  QString out;
  for (const html::Token &t : word) out += t.isText() ? t.html : html::DecodeAttribute(t.html);
  return out;
}

// A run of text cut at every blank into words; each word that a link rule
// takes becomes an anchor around the word as written. The rules see the
// word as it reads, so "&lt;" in it counts as the "<" it shows.
html::Fragment linkWords(const html::Fragment &run) {
  // Only a word with a ':' or a '.' can be a link: a run of text without
  // either, and without an entity that could stand for one, stays whole.
  if (std::none_of(run.cbegin(), run.cend(), [](const html::Token &t) {
        return !t.isText() || t.html.contains(u':') || t.html.contains(u'.');
      }))
    return run;
  html::Fragment out;
  html::Fragment word;
  const auto endWord = [&] {
    if (word.isEmpty()) return;
    const QString target = LinkWordTarget(wordText(word));
    if (target.isEmpty()) {
      out += word;
    } else {
      out.append(html::Token::open(QStringLiteral("a"), QStringLiteral("<a target='_blank' href='") +
                                                            html::Escape(target) + QStringLiteral("'>")));
      out += word;
      out.append(html::Token::close(QStringLiteral("a")));
    }
    word.clear();
  };
  for (const html::Token &token : run) {
    if (!token.isText()) {
      word.append(token);
      continue;
    }
    const QStringList pieces = token.html.split(u' ');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) {
        endWord();
        out.append(html::Token::text(QStringLiteral(" ")));
      }
      if (!pieces[i].isEmpty()) word.append(html::Token::text(pieces[i]));
    }
  }
  endWord();
  return out;
}

QString joinLine(const QString &stamp, const QString &nick, const QString &text) {
  return ChatLineParagraph + stamp + QStringLiteral("&nbsp;") + nick + QStringLiteral("&nbsp;&nbsp;") + text +
         QStringLiteral("</p>");
}

}  // namespace

const std::array<Emoticon, 16> EmoticonTable = {{{"o:-)", 152},
                                                 {"O:-)", 152},
                                                 {":-)", 149},
                                                 {"=-o", 147},
                                                 {"=-O", 147},
                                                 {":-\\", 139},
                                                 {":-(", 138},
                                                 {":-*", 128},
                                                 {";-)", 153},
                                                 {"[=)", 143},
                                                 {":-x", 131},
                                                 {":-X", 131},
                                                 {":-p", 150},
                                                 {":-P", 150},
                                                 {":-d", 124},
                                                 {":-D", 124}}};

ChatLineSettings ChatLineSettings::from(const ChatSettings &settings) {
  return {settings.timestamp == 1, settings.bold == 1, settings.underline == 1, settings.smiles == 1};
}

QTime LineTime() {
  // The local zone is looked up once a second: the lookup reads the
  // system's zone file, which costs more than building a short line.
  static qint64 second = -1;
  static QTime startOfSecond;
  const qint64 ms = QDateTime::currentMSecsSinceEpoch();
  if (ms / 1000 != second) {
    second = ms / 1000;
    startOfSecond = QDateTime::fromMSecsSinceEpoch(second * 1000).time();
  }
  return startOfSecond.addMSecs(static_cast<int>(ms % 1000));
}

QString RoomTime(const QTime &time) {
  return clock(time, {}, false);
}

QString PmTime(const QTime &time) {
  return clock(time, QLatin1StringView(" "), true);
}

QString RoomStamp(const QTime &time) {
  return QStringLiteral("<font face='Arial' size='1'>[") + RoomTime(time) + QStringLiteral("]</font>");
}

QString PmStamp(const QTime &time, int fontSize) {
  return QStringLiteral("<font face='Arial' size='") + QString::number(fontSize) + QStringLiteral("'>|") +
         PmTime(time) + QStringLiteral("|</font>");
}

QString SmileyAddress(int pictureId) {
  return QUrl::fromLocalFile(Smileys::path(pictureId)).toString(QUrl::FullyEncoded);
}

QString SmileyPicture(int pictureId) {
  return QStringLiteral("<img border='0' src='") + html::Escape(SmileyAddress(pictureId)) +
         QStringLiteral("'>");
}

QString LinkWordTarget(const QString &word) {
  // Each start below holds a ':' or a '.': most words have neither.
  if (!word.contains(u':') && !word.contains(u'.')) return {};
  // A word that holds what could end or hide an address stays text.
  if (!html::IsCleanAddress(word)) return {};
  const QString lower = word.toLower();
  if (lower.startsWith(QLatin1String("http://"))) return word;
  if (lower.startsWith(QLatin1String("www."))) return QStringLiteral("http://") + word;
  if (lower.startsWith(QLatin1String("ftp://")) || lower.startsWith(QLatin1String("mailto:")) ||
      lower.startsWith(QLatin1String("https://")))
    return word;
  return {};
}

QString NickPart(const QString &label, const ChatLineStyle &style, const ChatLineSettings &settings) {
  QString open = QStringLiteral("'>");
  QString close = QStringLiteral("</font>");
  if (settings.bold && settings.underline) {
    open = QStringLiteral("'><b><u>");
    close = QStringLiteral("</u></b></font>");
  } else if (settings.bold) {
    open = QStringLiteral("'><b>");
    close = QStringLiteral("</b></font>");
  } else if (settings.underline) {
    open = QStringLiteral("'><u>");
    close = QStringLiteral("</u></font>");
  }
  return QStringLiteral("<font color='") + ColorToHex(style.nickColour) +
         QStringLiteral("' face='Arial' size='") + QString::number(style.fontSize) + open +
         html::Escape(label) + close;
}

QString LineBody(const ChatText &text, const ChatLineSettings &settings) {
  html::Fragment fragment = text.fragment();
  if (settings.smiles) replaceSmileys(fragment);
  html::MapTextRuns(fragment, linkWords, {QStringLiteral("a")});
  QString body = html::Serialize(fragment, html::Policy::chat().breakAfter);
  if (!text.isEmpty()) body += u' ';
  return body;
}

QString TextPart(const QString &body, const ChatLineStyle &style) {
  const QString head = QStringLiteral("<font color='") + ColorToHex(style.textColour) +
                       QStringLiteral("' face='Arial' size='") + QString::number(style.fontSize);
  if (style.bold) return head + QStringLiteral("'><b>") + body + QStringLiteral("</b></font>");
  return head + QStringLiteral("'>") + body + QStringLiteral("</font>");
}

QString RoomLine(const QString &label, const ChatText &text, const ChatLineStyle &style,
                 const ChatLineSettings &settings, const QTime &now) {
  const QString stamp = settings.timestamp ? RoomStamp(now) : QString();
  return joinLine(stamp, NickPart(label, style, settings), TextPart(LineBody(text, settings), style));
}

QString PMLine(const QString &label, const ChatText &text, const ChatLineStyle &style,
               const ChatLineSettings &settings, const QTime &now) {
  const QString stamp = settings.timestamp ? PmStamp(now, style.fontSize) : QString();
  QString textPart = TextPart(LineBody(text, settings), style);
  textPart.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  return joinLine(stamp, NickPart(label, style, settings), textPart);
}

QString GameLine(const QString &label, const ChatText &text, const ChatLineStyle &style,
                 const ChatLineSettings &settings) {
  return ChatLineParagraph + NickPart(label, style, settings) + QStringLiteral("&nbsp;&nbsp;") +
         TextPart(LineBody(text, settings), style) + QStringLiteral("</p>");
}

QString BlankViewPage(qint64 chatBackColour) {
  return QStringLiteral("about:<body bgcolor='") + ColorToHtml(chatBackColour) +
         QStringLiteral("' topmargin='0' leftmargin='0' style='width:100%;overflow-x:hidden'></body>");
}

QString GameViewPage(qint64 colour) {
  return QStringLiteral(
             "about:<style type='text/css'>body {scrollbar-arrow-color: white;scrollbar-base-color: "
             "black;scrollbar-dark-shadow-color: white;scrollbar-track-color: white;scrollbar-face-color: "
             "'#445038';scrollbar-shadow-color: white;scrollbar-highlight-color: "
             "silver;scrollbar-3d-light-color: "
             "black;}</style><body bgcolor='") +
         ColorToHtml(colour) +
         QStringLiteral("' topmargin='0' leftmargin='0' style='width:100%;overflow-x:hidden'></body>");
}
