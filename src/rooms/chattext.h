#pragma once

#include "foundation/htmlfragment.h"

#include <QString>
#include <QUrl>

// The body of a chat line. Text from outside (a member, the server, a web
// reply) goes through the chat sanitiser; the anchors and pictures this
// client writes itself (file and picture links, the radio link) are added as
// pieces of their own, and only they carry a link id.
class ChatText {
 public:
  ChatText() = default;
  // Outside HTML: b, i, u, br, font and links survive, nothing else.
  ChatText(const QString &outsideHtml);  // NOLINT(google-explicit-constructor): every caller passes text

  // An anchor with a link id (ViewLinkId) around `content`.
  static ChatText link(const QString &id, const QString &target, const ChatText &content);
  // A picture of a local file the client wrote, at its own size or shown
  // 400 pixels wide or high. A view keeps a picture by its address: a
  // `version` above 0 goes into it, so that what one path held at different
  // times shows as such.
  enum class Fit { Natural, Width400, Height400 };
  static ChatText picture(const QString &localPath, Fit fit, int version = 0);
  // The address such a picture is kept by.
  static QUrl pictureAddress(const QString &localPath, int version);

  ChatText &operator+=(const ChatText &other);
  friend ChatText operator+(ChatText a, const ChatText &b) { return a += b; }

  // Whether the text given was empty (an empty line body gets no blank).
  bool isEmpty() const { return m_empty; }
  const html::Fragment &fragment() const { return m_fragment; }

 private:
  html::Fragment m_fragment;
  bool m_empty = true;
};
