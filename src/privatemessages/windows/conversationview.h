#pragma once

#include "privatemessages/windows/picturedecoder.h"
#include "rooms/windows/chatview.h"

#include <QHash>
#include <QImage>
#include <QUrl>

#include <memory>

class KeptFile;
class WrittenFiles;

// A conversation's view: a chat view that also shows the pictures this
// client wrote or sent over the direct link, and only those. Each is
// decoded by the picture decoder (see PictureDecoder), no larger than the
// line shows it, one at a time in the order the lines come: a line shows a
// small placeholder until its picture is ready, and a mark with the word
// that says why where it is refused.
class ConversationView : public ChatView {
  Q_OBJECT
 public:
  // `files` must outlive the view.
  explicit ConversationView(const WrittenFiles *files, QWidget *parent = nullptr);
  ~ConversationView() override;

  QVariant loadResource(int type, const QUrl &name) override;
  // The next line appended shows the picture at `name`: from `bytes`, the
  // file as it came, where given, not from what its path holds by the time
  // the line asks for it. The picture goes when its line goes.
  void expectPicture(const QUrl &name, std::shared_ptr<const KeptFile> bytes);

  using Refusal = PictureDecoder::Refusal;
  // What a line shows while its picture is being decoded.
  static QImage pendingImage();
  // What a line shows for a picture refused: a small crossed mark and the
  // word that says why, at their own size.
  static QImage refusedImage(Refusal why);
  // Whether `image` is the placeholder or one of the refusal marks.
  static bool isMark(const QImage &image);

 protected:
  void linesRemoved() override;

 private:
  // Queues the decode of the picture `name` names, from `bytes` where
  // given, unless it is queued or done.
  void decodeLater(const QUrl &name, const QString &path, std::shared_ptr<const KeptFile> bytes = nullptr);
  // Hands the view a decoded picture, and lays its line out again.
  void showDecoded(const QUrl &name, const QImage &picture);

  // A picture line's: the line it stands in (ChatPage::appendedCount when
  // it came; -1 where not known), its decode while queued or under way
  // (which holds the bytes the line came with), and the picture once
  // decoded.
  struct Picture {
    qint64 line = -1;
    quint64 job = 0;
    QImage decoded;
  };
  const WrittenFiles *m_files;
  QHash<QUrl, Picture> m_pictures;
};
