#pragma once

#include "directconnect/frameparser.h"

#include <QObject>
#include <QString>

#include <memory>

class KeptFile;
class WholeFile;

// The receiving half of a direct link: reads the partner's file frames as
// they arrive and stores each file in the download folder under the name
// it was sent with, once that name has passed checkReceivedName(). The
// file's bytes collect in a spool file beside it (a temporary file of the
// program's, its name starting with a "." that no received name can have),
// which becomes the file, replacing one of the same name, only when the
// frame ends whole and every byte of it is on disk. That last sync runs on
// a worker thread: fileReceived or storeFailed come once it is done, while
// the next frame may already be arriving.
class FileReceiver : public QObject, private FrameParser::Sink {
  Q_OBJECT
 public:
  explicit FileReceiver(QObject *parent = nullptr);
  ~FileReceiver() override;

  void setFolder(const QString &folder) { m_folder = folder; }
  void setPacketTag(int tag);
  // Frames longer than this end the link before anything of them is stored.
  void setMaxFrame(qint64 bytes) { m_maxFrame = bytes; }

  void feed(QByteArrayView data);
  // Drops the frame in progress and its spool; the next byte may start a frame.
  void reset();

  qint64 frameLength() const { return m_parser.frameLength(); }
  qint64 frameReceived() const { return m_parser.frameReceived(); }
  // Files whose frame ended and that are still being synced and named.
  int finishing() const { return m_finishing; }
  // " (" name ")" of the last frame that named its file; empty after one ends.
  QString incomingLabel() const { return m_label; }

 Q_SIGNALS:
  // A frame ended whole: its file is being synced and named now. Files are
  // finished in the order their frames ended, each with fileReceived or
  // storeFailed.
  void finishStarted();
  // The file has its name and every byte of it is on disk; `kept` holds its
  // bytes as they came (null where the folder cannot link).
  void fileReceived(const QString &path, const QString &name, std::shared_ptr<const KeptFile> kept);
  void badName();
  // The frame is longer than allowed; nothing was stored, the receiver was reset.
  void tooLarge(qint64 frameLength);
  // The file could not be stored; while the frame came in, the receiver was
  // reset.
  void storeFailed(const QString &description);
  // A frame or stray bytes were dropped: for the error log.
  void refused(const QString &reason);

 private:
  void frameOpened(qint64 frameLength) override;
  void frameStarted(const FrameParser::Header &header) override;
  void frameData(QByteArrayView bytes) override;
  void frameEnded(FrameParser::End end) override;
  void bytesSkipped(qint64 count) override;

  void finish();
  void fail(const QString &description);
  void dropSpool();

  FrameParser m_parser;
  QString m_folder;
  qint64 m_maxFrame = 0;
  QString m_label;
  QString m_name;  // the frame's name when it passed the rules
  bool m_badName = false;
  std::unique_ptr<WholeFile> m_spool;
  int m_finishing = 0;
};
