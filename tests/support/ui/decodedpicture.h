#pragma once

#include "privatemessages/windows/conversationview.h"
#include "support/testhelpers.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>

// The picture a conversation view shows for `url` once its decode is done,
// asked for as the view's layout asks; the pending placeholder if it is
// not done within the wait.
inline QImage decodedPicture(ConversationView *view, const QUrl &url) {
  QImage picture;
  waitUntil([&] {
    picture = view->document()->resource(QTextDocument::ImageResource, url).value<QImage>();
    return picture.cacheKey() != ConversationView::pendingImage().cacheKey();
  });
  return picture;
}
