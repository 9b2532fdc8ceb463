/*
 * Builds the lines a conversation shows about its direct link: the functions in pmline choose
 * label, colours and wording, and line() packs them into a PmLine. Text from outside is escaped
 * where it enters the markup, except in offerEnded(), whose notice comes escaped already. Labels
 * are plain text and stay unescaped. The two file lines share fileLink(), which decides between an
 * inline picture and a link. Nothing is kept between calls.
 */
#include "directconnect/pmlines.h"

#include "directconnect/receivednames.h"

#include <QUrl>

namespace {

// For text inside a single-quoted attribute as well as between tags.
QString esc(const QString &text) {
  // toHtmlEscaped() leaves the apostrophe alone, which would end a single-quoted attribute. It is
  // replaced last: "it's" becomes "it&#39;s", while the other order would escape the "&" again.
  return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

QString fileUrl(const QString &path) {
  // Full encoding keeps blanks, "#" and "%" in a file name from being read as URL syntax: "a
  // b#1.png" ends in "a%20b%231.png". An apostrophe can remain, so callers still pass the result
  // through esc().
  return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Leaves fontSize, filePath and kept at their defaults; the file lines set filePath afterwards.
PmLine line(const QString &label, LabelColor labelColor, const QString &html, int textColor, bool bold) {
  PmLine l;
  l.label = label;
  l.labelColor = labelColor;
  l.html = html;
  l.textColor = textColor;
  l.bold = bold;
  return l;
}

// Makes the label for either side, the partner's nick as well as the member's.
QString own(const QString &nick) {
  return nick + u':';
}
const QString kDirect = QStringLiteral("Direct Connection:");

QString imageTag(const ImageInfo &info, const QString &url) {
  QString attributes;
  // Only one side is given, so the other follows the picture's proportions: 800 by 600 becomes 400
  // by 300.
  switch (inlineSize(info)) {
    case InlineSize::Width400:
      attributes = QStringLiteral("border='1' width='400'");
      break;
    case InlineSize::Height400:
      attributes = QStringLiteral("border='1' height='400'");
      break;
    case InlineSize::Own:
      attributes = QStringLiteral("border='0'");
      break;
  }
  return QStringLiteral("<img ") + attributes + QStringLiteral(" src='") + esc(url) + QStringLiteral("'>");
}

// The file's line: a picture inline, anything else as a link. `title` is
// what the tooltip shows; `gap` the blanks before the file link's id.
QString fileLink(const QString &path, const QString &name, const QString &title, const ImageInfo &info,
                 const QString &gap) {
  const QString url = fileUrl(path);
  // The extension alone decides, not `info`. It starts at the first dot and is lower-cased, so
  // "cat.PNG" is a picture but "my.cat.png", with the extension "cat.png", becomes a link.
  if (isPictureExtension(extensionOf(name)))
    return QStringLiteral("  <a id='image' title='") + esc(title) + QStringLiteral("' href='") + esc(url) +
           QStringLiteral("'>") + imageTag(info, url) + QStringLiteral("</a>");
  return QStringLiteral("  <a") + gap + QStringLiteral("id='file' title='") + esc(title) +
         QStringLiteral("' href='") + esc(url) + QStringLiteral("'>") + esc(name) + QStringLiteral("</a>");
}

}  // namespace

InlineSize inlineSize(const ImageInfo &info) {
  // Width is tested first, so 500 by 900 is shown 400 wide and 720 high. Exactly 400 still counts
  // as its own size.
  if (info.width > 400) return InlineSize::Width400;
  if (info.height > 400) return InlineSize::Height400;
  return InlineSize::Own;
}

namespace pmline {

PmLine requesting(const QString &myNick, int port) {
  return line(own(myNick), LabelColor::OwnNick,
              QStringLiteral("  ** Requesting Direct Connection.. Port: [<b>") + QString::number(port) +
                  QStringLiteral("</b>] **"),
              LineColor::kNotice, true);
}

// The port is text here, not a number as in requesting(), so it has to be escaped.
PmLine establishing(const QString &myNick, const QString &port) {
  return line(
      own(myNick), LabelColor::OwnNick,
      QStringLiteral("  ** Establishing Connection.. Port: [<b>") + esc(port) + QStringLiteral("</b>] **"),
      LineColor::kNotice, true);
}

PmLine canceled(const QString &myNick) {
  return line(own(myNick), LabelColor::OwnNick, QStringLiteral("  ** Direct Connection Canceled.. **"),
              LineColor::kRed, true);
}

PmLine offered(const QString &partner) {
  return line(own(partner), LabelColor::OtherNick, QStringLiteral("  ** Would like to Directly Connect.. **"),
              LineColor::kNotice, true);
}

PmLine offerEnded(const QString &partner, const QString &notice) {
  // Escaping the notice again would show a quoted "<" as "&lt;" on screen.
  return line(own(partner), LabelColor::OtherNick, QStringLiteral("  ") + notice, LineColor::kRed, true);
}

PmLine peerAccepting(const QString &partner) {
  return line(own(partner), LabelColor::OtherNick, QStringLiteral("  ** Attempting Direct Connection.. **"),
              LineColor::kNotice, true);
}

// Gives only the notice's text: offerEnded() adds the leading blanks and the label, and relies on
// the reason being escaped here.
QString buddyErrorNotice(const QString &reason) {
  return QStringLiteral("** Error: Your Buddy Could NOT Connect Because: (") + esc(reason) +
         QStringLiteral(") **");
}

QString cancelNotice() {
  return QStringLiteral("** Canceled Direct Connection Request.. **");
}

PmLine requestTimedOut(const QString &myNick) {
  return line(own(myNick), LabelColor::OwnNick,
              QStringLiteral("  ** No Answer: Direct Connection Request Timed Out.. **"), LineColor::kRed,
              true);
}

PmLine offerTimedOut(const QString &partner) {
  return line(own(partner), LabelColor::OtherNick,
              QStringLiteral("  ** Direct Connection Request Timed Out.. **"), LineColor::kRed, true);
}

PmLine established() {
  // The weight comes from the markup, so the bold flag stays false; connected() and lost() do the
  // same.
  return line(kDirect, LabelColor::Red, QStringLiteral("<b>Connection Established!</b>"), LineColor::kGreen,
              false);
}

PmLine connected() {
  return line(kDirect, LabelColor::Red, QStringLiteral("<b>Connection has been established!</b>"),
              LineColor::kGreen, false);
}

PmLine lost() {
  return line(kDirect, LabelColor::Red, QStringLiteral("<b>Connection Has Been Lost..</b>"), LineColor::kRed,
              false);
}

PmLine linkError(const QString &description) {
  return line(kDirect, LabelColor::Red,
              QStringLiteral("  ** Error: You Could NOT Connect Because: (") + esc(description) +
                  QStringLiteral(") **"),
              LineColor::kRed, true);
}

PmLine ownAbort(const QString &myNick) {
  return line(own(myNick), LabelColor::OwnNick, QStringLiteral("  ** File Transfer Aborted **"),
              LineColor::kBlue, true);
}

PmLine peerAbort(const QString &partner) {
  return line(own(partner), LabelColor::OtherNick, QStringLiteral("  ** File Transfer Aborted **"),
              LineColor::kBlue, true);
}

// The tooltip shows the full path here, whereas receivedFile() shows only the name. filePath holds
// the plain path, not the encoded URL.
PmLine sentFile(const QString &myNick, const QString &path, const QString &name, const ImageInfo &info) {
  PmLine l = line(own(myNick), LabelColor::OwnNick, fileLink(path, name, path, info, QStringLiteral(" ")),
                  LineColor::kRed, false);
  l.filePath = path;
  return l;
}

// Leaves `kept` null; a caller that holds the received bytes has to set it on the returned line.
PmLine receivedFile(const QString &partner, const QString &path, const QString &name, const ImageInfo &info) {
  PmLine l = line(own(partner), LabelColor::OtherNick, fileLink(path, name, name, info, QStringLiteral("  ")),
                  LineColor::kRed, false);
  l.filePath = path;
  return l;
}

PmLine badFilename(const QString &partner) {
  return line(own(partner), LabelColor::OtherNick, QStringLiteral("  Bad Filename Recieved.."),
              LineColor::kRed, false);
}

PmLine failure(const QString &description) {
  // Only the heading is bold; the description follows in normal weight, escaped.
  return line(kDirect, LabelColor::Red, QStringLiteral("<b>PMT Failure: </b> ") + esc(description),
              LineColor::kRed, false);
}

}  // namespace pmline
