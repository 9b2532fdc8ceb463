#pragma once

#include "rooms/chattext.h"

#include <QString>
#include <QTime>

#include <array>

class ChatSettings;

// The chat-line builders: every line a room, private-message or table view
// shows is one HTML paragraph built here. They keep no state; the caller
// passes the settings as they stand at the time of the call.

// The settings a line reads (check boxes of the settings window).
struct ChatLineSettings {
  bool timestamp = true;   // time stamp in room and private-message lines
  bool bold = true;        // the label in bold
  bool underline = false;  // the label underlined
  bool smiles = true;      // smiley codes and emoticons become pictures

  static ChatLineSettings from(const ChatSettings &settings);
};

// How one line looks: colours in the Windows layout (0x00BBGGRR).
struct ChatLineStyle {
  qint64 nickColour = 0;
  qint64 textColour = 0;
  bool bold = false;  // the body in bold
  int fontSize = 2;
};

inline const QString ChatLineParagraph = QStringLiteral(
    "<p style='text-indent: -20px; margin-right: 22px; margin-left: 22px; margin-top: 0; margin-bottom: "
    "0;'>");

// The time of day now, as a line is stamped with it.
QTime LineTime();
// "9:05:03pm" and "9:05:03 PM".
QString RoomTime(const QTime &time);
QString PmTime(const QTime &time);
QString RoomStamp(const QTime &time);
QString PmStamp(const QTime &time, int fontSize);

// The picture file of a smiley code or emoticon (101 to 153) as the
// "file:///" address of the program's "smiles" folder, and its markup.
QString SmileyAddress(int pictureId);
QString SmileyPicture(int pictureId);

struct Emoticon {
  const char *text;
  int pictureId;
};
extern const std::array<Emoticon, 16> EmoticonTable;

// Smiley codes and emoticons shown as pictures in one line; the rest stay
// text, so a line costs the view about as much as its text.
inline constexpr int kMaxPicturesPerLine = 50;

// The anchor target of a link word (as it reads, references resolved), or
// the empty text when it is none: also when it holds a character no
// address may hold.
QString LinkWordTarget(const QString &word);

// The label in the nick style, escaped: it is never markup.
QString NickPart(const QString &label, const ChatLineStyle &style, const ChatLineSettings &settings);
// The body: smileys and emoticons (when on), then link words, in the text
// nodes only; one blank after a body that is not empty.
QString LineBody(const ChatText &text, const ChatLineSettings &settings);
QString TextPart(const QString &body, const ChatLineStyle &style);

QString RoomLine(const QString &label, const ChatText &text, const ChatLineStyle &style,
                 const ChatLineSettings &settings, const QTime &now);
QString PMLine(const QString &label, const ChatText &text, const ChatLineStyle &style,
               const ChatLineSettings &settings, const QTime &now);
QString GameLine(const QString &label, const ChatText &text, const ChatLineStyle &style,
                 const ChatLineSettings &settings);

// The empty pages of a room or private-message view and of a table's view,
// as "about:" and the page's HTML.
QString BlankViewPage(qint64 chatBackColour);
QString GameViewPage(qint64 colour);
