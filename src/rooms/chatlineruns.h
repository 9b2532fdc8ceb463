#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A chat line as a view lays it out: runs of text in one style, and
// pictures. A view that inserts these itself skips Qt's HTML reader, which
// costs more than laying the line out.
struct ChatRun {
  QString text;        // empty for a picture
  QString image;       // a picture's address
  int imageWidth = 0;  // 0: the picture's own
  int imageHeight = 0;

  // The style, as the line's markup gives it.
  bool sizeSet = false;
  int sizeAdjustment = 0;  // HTML font size minus 3
  QStringList families;
  QString colour;           // "#RRGGBB" or a colour name; empty: the view's
  bool linkColour = false;  // a link's own colour
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QString href;  // inside a link

  bool sameStyle(const ChatRun &other) const {
    return sizeSet == other.sizeSet && sizeAdjustment == other.sizeAdjustment && families == other.families &&
           colour == other.colour && linkColour == other.linkColour && bold == other.bold &&
           italic == other.italic && underline == other.underline && href == other.href;
  }
};

// The runs of a line in the markup the chat-line builders write: one
// paragraph of ChatLineParagraph holding font, b, i, u, a, img and br
// elements, white space collapsed as an HTML view collapses it. Nothing for
// any other markup; the view then reads the line as HTML.
std::optional<QList<ChatRun>> ChatLineRuns(const QString &line);
