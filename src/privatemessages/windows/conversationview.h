#pragma once

#include "rooms/windows/chatview.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <memory>

class WrittenFiles;

// A conversation's view: a chat view that also shows the pictures this
// client wrote or sent over the direct link, and only those. Each is
// decoded within bounds (file size, pixel count, memory) and no larger than
// the line shows it, off the UI thread, one at a time in the order the
// lines ask for them: a line shows a small placeholder until its picture
// is ready.
class ConversationView : public ChatView {
  Q_OBJECT
 public:
  // `files` must outlive the view.
  explicit ConversationView(const WrittenFiles *files, QWidget *parent = nullptr);
  ~ConversationView() override;

  QVariant loadResource(int type, const QUrl &name) override;

  static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
  static constexpr qint64 kMaxPicturePixels = 40 * 1000 * 1000;
  // The most a picture decoded whole (any but a sequential JPEG) may take at
  // four bytes a pixel: room for a 12-megapixel phone photo.
  static constexpr qint64 kMaxWholeDecodeBytes = 64 * 1024 * 1024;
  // The picture at `path` as a line shows it: 400 pixels wide when wider,
  // else 400 high when higher, else at its own size. Null when the file is
  // not a plain file, too big, or no picture. Safe on any thread.
  static QImage LoadWrittenPicture(const QString &path);
  // What a line shows while its picture is being decoded.
  static QImage pendingImage();

 private:
  // Queues the decode of the picture `name` names, unless it is queued.
  void decodeLater(const QUrl &name, const QString &path);
  // Hands the view a decoded picture, and lays its line out again.
  void showDecoded(const QUrl &name, const QImage &picture);
  // Lets go of the decoded pictures whose lines are no longer shown.
  void dropGonePictures();

  const WrittenFiles *m_files;
  QSet<QUrl> m_decoding;
  // The pictures handed to the document, swept once they double in number.
  static constexpr qsizetype kFirstSweep = 32;
  QList<QUrl> m_decoded;
  qsizetype m_sweepAt = kFirstSweep;
  // Cleared when the view goes: its queued decodes are skipped.
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
