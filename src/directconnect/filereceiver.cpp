#include "directconnect/filereceiver.h"

#include "directconnect/receivednames.h"
#include "foundation/cp1252.h"
#include "foundation/keptfile.h"
#include "foundation/wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

FileReceiver::FileReceiver(QObject *parent) : QObject(parent) {}

FileReceiver::~FileReceiver() = default;

void FileReceiver::setPacketTag(int tag) {
  m_parser = FrameParser(tag);
  dropSpool();
}

void FileReceiver::feed(QByteArrayView data) {
  m_parser.feed(data, *this);
}

void FileReceiver::reset() {
  m_parser.reset();
  m_name.clear();
  m_badName = false;
  dropSpool();
}

void FileReceiver::dropSpool() {
  m_spool.reset();  // removes the file
}

void FileReceiver::fail(const QString &description) {
  reset();
  Q_EMIT storeFailed(description);
}

void FileReceiver::frameOpened(qint64 frameLength) {
  m_name.clear();
  m_badName = false;
  dropSpool();
  if (m_maxFrame > 0 && frameLength > m_maxFrame) {
    reset();
    Q_EMIT tooLarge(frameLength);
  }
}

void FileReceiver::frameStarted(const FrameParser::Header &header) {
  const QString name = cp1252::toText(header.name);
  m_label = QStringLiteral(" (") + name + u')';
  const auto good = checkReceivedName(name);
  m_badName = !good;
  if (!good || header.dataLength == 0) return;
  m_name = *good;
  if (!QDir().mkpath(m_folder)) {
    fail(QStringLiteral("The folder \"downloaded\" cannot be made"));
    return;
  }
  WholeFileOptions spool;
  spool.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // A link of the received name is replaced, never written through.
  spool.followLinks = false;
  m_spool = std::make_unique<WholeFile>(QDir(m_folder).filePath(m_name), spool);
  if (!m_spool->open()) fail(m_spool->errorString());
}

void FileReceiver::frameData(QByteArrayView bytes) {
  if (!m_spool) return;
  if (!m_spool->write(bytes)) fail(m_spool->errorString());
}

void FileReceiver::frameEnded(FrameParser::End end) {
  const bool nameRefused = m_badName;
  m_badName = false;
  m_label.clear();
  switch (end) {
    case FrameParser::End::Complete:
      if (nameRefused) {
        dropSpool();
        Q_EMIT badName();
      } else if (m_spool) {
        finish();
      }
      return;
    case FrameParser::End::BadHeader:
      dropSpool();
      Q_EMIT badName();
      return;
    case FrameParser::End::SizeMismatch:
      dropSpool();
      Q_EMIT refused(QStringLiteral("A file frame whose size field disagrees with its length was dropped"));
      return;
    case FrameParser::End::BadTrailer:
      dropSpool();
      Q_EMIT refused(QStringLiteral("A file frame that did not end with its trailer was dropped"));
      return;
  }
}

void FileReceiver::finish() {
  const QString target = m_spool->path();
  const QString name = std::exchange(m_name, QString());
  const std::unique_ptr<WholeFile> spool = std::move(m_spool);
  // A picture's bytes as this frame brought them, whatever a later file of
  // the same name puts in its place before its line shows it.
  // One too large to be shown is not kept.
  std::shared_ptr<const KeptFile> kept =
      isPictureExtension(extensionOf(name)) && QFileInfo(spool->tempPath()).size() <= kMaxPictureBytes
          ? KeptFile::keep(spool->tempPath())
          : nullptr;
  // The next frame may come in meanwhile: it has a spool of its own.
  ++m_finishing;
  Q_EMIT finishStarted();
  spool->commitInBackground(this, [this, target, name, kept](const WholeFileResult &result) mutable {
    --m_finishing;
    // Handed on, so that it is held no longer than its line needs it.
    std::shared_ptr<const KeptFile> bytes = std::exchange(kept, nullptr);
    if (result.ok)
      Q_EMIT fileReceived(target, name, std::move(bytes));
    else
      Q_EMIT storeFailed(result.error);
  });
}

void FileReceiver::bytesSkipped(qint64 count) {
  Q_EMIT refused(QString::number(count) + QStringLiteral(" bytes outside any file frame were dropped"));
}
