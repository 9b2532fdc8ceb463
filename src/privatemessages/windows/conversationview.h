#pragma once

#include "rooms/windows/chatview.h"

#include <QImage>

class WrittenFiles;

// A conversation's view: a chat view that also shows the pictures this
// client wrote or sent over the direct link, and only those. Each is
// decoded within bounds (file size, pixel count) and no larger than the
// line shows it.
class ConversationView : public ChatView {
  Q_OBJECT
 public:
  // `files` must outlive the view.
  explicit ConversationView(const WrittenFiles *files, QWidget *parent = nullptr);

  QVariant loadResource(int type, const QUrl &name) override;

  static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
  static constexpr qint64 kMaxPicturePixels = 40 * 1000 * 1000;
  // The picture at `path` as a line shows it: 400 pixels wide when wider,
  // else 400 high when higher, else at its own size. Null when the file is
  // not a plain file, too big, or no picture.
  static QImage LoadWrittenPicture(const QString &path);

 private:
  const WrittenFiles *m_files;
};
