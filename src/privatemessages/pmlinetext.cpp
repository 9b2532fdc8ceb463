/*
 * Turns one line of a direct link into chat text, taking one of three ways: a notice when the line
 * has no file path, a picture inside a link when the extension is a picture's, otherwise a link
 * with the escaped file name.
 */
#include "privatemessages/pmlinetext.h"

#include "directconnect/imageprobe.h"
#include "directconnect/receivednames.h"
#include "foundation/htmlfragment.h"
#include "foundation/keptfile.h"
#include "rooms/viewlink.h"

#include <QFileInfo>
#include <QUrl>

namespace {

ChatText::Fit fitOf(const ImageInfo &info) {
  switch (inlineSize(info)) {
    case InlineSize::Width400:
      return ChatText::Fit::Width400;
    case InlineSize::Height400:
      return ChatText::Fit::Height400;
    case InlineSize::Own:
      break;
  }
  return ChatText::Fit::Natural;
}

}  // namespace

ChatText pmLineText(const PmLine &line, int arrival) {
  if (line.filePath.isEmpty()) return ChatText(line.html);
  const QString name = QFileInfo(line.filePath).fileName();
  const QString target = QUrl::fromLocalFile(line.filePath).toString(QUrl::FullyEncoded);
  ChatText body(QStringLiteral("  "));
  // The size is measured on the kept copy where the line has one, while the link and the picture
  // are still given the line's own path.
  if (isPictureExtension(extensionOf(name)))
    return body + ChatText::link(
                      ViewLinkId::Image, target,
                      ChatText::picture(line.filePath,
                                        fitOf(ReadImageInfo(line.kept ? line.kept->path() : line.filePath)),
                                        arrival));
  return body + ChatText::link(ViewLinkId::File, target, ChatText(html::Escape(name)));
}
