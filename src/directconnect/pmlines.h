#pragma once

#include "directconnect/imageprobe.h"

#include <QString>

#include <memory>

class KeptFile;

// Which colour a line's label takes: the scheme's own-nick colour ("color9"),
// its other-members colour ("color5"), or plain red.
enum class LabelColor { OwnNick, OtherNick, Red };

// Text colours of the link's lines, 0xBBGGRR.
namespace LineColor {
inline constexpr int kNotice = 0x7BCE;
inline constexpr int kRed = 0xFF;
inline constexpr int kGreen = 0x8000;
inline constexpr int kBlue = 0xFF0000;
}  // namespace LineColor

// One time-stamped line for the conversation's view, as the PM window's
// line builder takes it.
struct PmLine {
  QString label;  // plain text: "bob:", "Direct Connection:"
  LabelColor labelColor = LabelColor::OwnNick;
  QString html;  // markup we built; every outside part in it is escaped
  int textColor = LineColor::kRed;
  bool bold = false;
  int fontSize = 2;
  // The file the line links to, sent or written by this client; the view
  // opens file links only for such files.
  QString filePath;
  // A received file's bytes as they came, while the line may still show
  // them: a later file of the same name replaces the one at filePath.
  std::shared_ptr<const KeptFile> kept;

  friend bool operator==(const PmLine &, const PmLine &) = default;
};

// Pictures wider than 400 pixels are shown 400 wide, else taller ones 400
// high, else at their own size.
enum class InlineSize { Own, Width400, Height400 };
InlineSize inlineSize(const ImageInfo &info);

namespace pmline {

// The link's own steps and the partner's notices.
PmLine requesting(const QString &myNick, int port);
PmLine establishing(const QString &myNick, const QString &port);
PmLine canceled(const QString &myNick);
PmLine offered(const QString &partner);
// `notice` is the notice's line, already escaped where it quotes the partner.
PmLine offerEnded(const QString &partner, const QString &notice);
PmLine peerAccepting(const QString &partner);
// "** Error: Your Buddy Could NOT Connect Because: (" reason ") **", escaped.
QString buddyErrorNotice(const QString &reason);
QString cancelNotice();
// A request or an offer that nobody answered in time.
PmLine requestTimedOut(const QString &myNick);
PmLine offerTimedOut(const QString &partner);

// The socket's events.
PmLine established();  // the requester took the partner's connection
PmLine connected();    // the accepter's connection succeeded
PmLine lost();
PmLine linkError(const QString &description);

// Transfers.
PmLine ownAbort(const QString &myNick);
PmLine peerAbort(const QString &partner);
PmLine sentFile(const QString &myNick, const QString &path, const QString &name, const ImageInfo &info);
PmLine receivedFile(const QString &partner, const QString &path, const QString &name, const ImageInfo &info);
PmLine badFilename(const QString &partner);
PmLine failure(const QString &description);

}  // namespace pmline
