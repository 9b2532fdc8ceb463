#pragma once

#include "privatemessages/windows/picturewire.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class KeptFile;
class QProcess;
class QTimer;

// Decodes the pictures of the conversations in a process of the program's
// own (tavemo-picturedecoder), one at a time in the order asked, so that
// nothing in a partner's file can take the program's memory, time or life:
// the system bounds the decoder's memory and processor time, and the
// decoder is killed past a time limit, when its picture is no longer
// wanted, and at the program's end. It is started at the first picture,
// kept for the next, and started again after it died. It hands back only
// the picture at the size its line shows it.
class PictureDecoder : public QObject {
  Q_OBJECT
 public:
  // Why a picture is not shown.
  enum class Refusal { None, TooLarge, NoPicture, TooSlow, Unreadable };
  struct Decoded {
    QImage picture;
    Refusal refusal = Refusal::None;
  };
  using Done = std::function<void(const Decoded &)>;

  // The program's one decoder, which goes with the application object.
  static PictureDecoder &shared();
  ~PictureDecoder() override;

  // Queues the decode of the picture at `path`, read as `format`; `bytes`,
  // where given, are held until it is done or cancelled. `done` runs on
  // this thread, never from within this call.
  quint64 decode(const QString &path, picturewire::Format format, std::shared_ptr<const KeptFile> bytes,
                 Done done);
  // Drops a queued decode, or kills the decoder at it; `done` is not run.
  void cancel(quint64 job);
  // How long a decode may take, in the clock's milliseconds, before the
  // decoder is killed (its processor time is bounded before that).
  static constexpr int kTimeLimitMs = 20000;

 private:
  explicit PictureDecoder(QObject *parent);
  struct Job {
    quint64 id = 0;
    QString path;
    picturewire::Format format = picturewire::Format::Png;
    std::shared_ptr<const KeptFile> bytes;
    Done done;
  };
  void startNext();
  void answerRead();
  void decoderEnded();
  void finish(const Decoded &decoded);
  void stopDecoder();

  std::deque<Job> m_queue;
  std::unique_ptr<Job> m_running;
  QProcess *m_process = nullptr;
  QTimer *m_deadline;
  bool m_timedOut = false;
  quint64 m_lastId = 0;
};
