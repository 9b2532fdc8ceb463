#pragma once

#include "privatemessages/windows/conversationview.h"
#include "support/testhelpers.h"

#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

// The picture a conversation view shows for `url` once its decode is done,
// asked for as the view's layout asks; the pending placeholder if it is
// not done within the wait.
inline QImage decodedPicture(ConversationView *view, const QUrl &url, int timeoutMs = 5000) {
  QImage picture;
  waitUntil(
      [&] {
        picture = view->document()->resource(QTextDocument::ImageResource, url).value<QImage>();
        return picture.cacheKey() != ConversationView::pendingImage().cacheKey();
      },
      timeoutMs);
  return picture;
}

// The pictures the view's lines show, in the order of the lines.
inline QList<QUrl> pictureAddresses(ConversationView *view) {
  QList<QUrl> urls;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        urls.append(QUrl(it.fragment().charFormat().toImageFormat().name()));
  return urls;
}

// The address of the picture of the last line that shows the file at
// `path` (a line's address tells its arrival apart from others of the same
// name); empty where no line shows it.
inline QUrl lineAddress(ConversationView *view, const QString &path) {
  const QList<QUrl> urls = pictureAddresses(view);
  const QUrl file = QUrl::fromLocalFile(path);
  for (auto it = urls.crbegin(); it != urls.crend(); ++it)
    if (it->adjusted(QUrl::RemoveFragment) == file) return *it;
  return {};
}
