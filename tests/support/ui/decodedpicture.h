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
