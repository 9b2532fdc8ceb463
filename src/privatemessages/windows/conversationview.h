#pragma once

#include "rooms/windows/chatview.h"

#include <QHash>
#include <QImage>
#include <QUrl>

#include <atomic>
#include <memory>

class KeptFile;
class WrittenFiles;

// A conversation's view: a chat view that also shows the pictures this
// client wrote or sent over the direct link, and only those. Each is
// decoded within bounds (file size, pixel count, memory) and no larger than
// the line shows it, off the UI thread, one at a time in the order the
// lines ask for them: a line shows a small placeholder until its picture
// is ready, and a mark with the word that says why where it is refused.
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

  static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
  static constexpr qint64 kMaxPicturePixels = 40 * 1000 * 1000;
  // The most memory a decode may take: a picture decoded whole (any but a
  // JPEG) at four bytes a pixel, a JPEG the coefficients it holds and the
  // picture it gives. Room for a 12-megapixel phone photo.
  static constexpr qint64 kMaxWholeDecodeBytes = 64 * 1024 * 1024;
  // Why a picture is not shown.
  enum class Refusal { None, TooLarge, NoPicture };
  struct Decoded {
    QImage picture;
    Refusal refusal = Refusal::None;
  };
  // The picture at `path` as a line shows it: 400 pixels wide when wider,
  // else 400 high when higher, else at its own size. Refused when the file
  // is not a plain file or no picture, or too big to read or decode. Safe on
  // any thread.
  static Decoded LoadWrittenPicture(const QString &path);
  // What a line shows while its picture is being decoded.
  static QImage pendingImage();
  // What a line shows for a picture refused: a small crossed mark and the
  // word that says why, at their own size.
  static QImage refusedImage(Refusal why);

 protected:
  void linesRemoved() override;

 private:
  // The memory decoding a picture of `format` and `size` to `shown` takes,
  // as the first bytes of its file (`head`) tell.
  static qint64 decodeBytes(const QByteArray &format, QByteArrayView head, const QSize &size,
                            const QSize &shown);
  // Queues the decode of the picture `name` names, unless it is queued.
  void decodeLater(const QUrl &name, const QString &path);
  // Hands the view a decoded picture, and lays its line out again.
  void showDecoded(const QUrl &name, const QImage &picture);

  // A picture line's: the line it stands in (ChatPage::appendedCount when
  // it came; -1 where not known), the bytes it came with until decoded, the
  // flag of its queued decode (cleared when its line goes, so the decode is
  // skipped), and the picture once decoded.
  struct Picture {
    qint64 line = -1;
    std::shared_ptr<const KeptFile> bytes;
    std::shared_ptr<std::atomic<bool>> wanted;
    QImage decoded;
  };
  const WrittenFiles *m_files;
  QHash<QUrl, Picture> m_pictures;
  // Cleared when the view goes: its queued decodes are skipped.
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
