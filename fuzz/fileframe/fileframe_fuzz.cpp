// A partner's file frames read from a direct link. The parser must report
// the same frames however the bytes are cut, keep its promises about what a
// frame carries, and the receiver must write nothing but checked names in
// its folder (and no spool left once it is gone).
//
// Input: one byte that steers how the bytes are cut, then the link's bytes.

#include "common/fuzzcheck.h"
#include "directconnect/filereceiver.h"
#include "directconnect/frameparser.h"
#include "directconnect/receivednames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

namespace {

// Writes down what the parser reports, checking the order of the calls.
class Recorder : public FrameParser::Sink {
 public:
  QStringList events;
  qint64 skipped = 0;

  void frameOpened(qint64 frameLength) override {
    FUZZ_CHECK(m_stage == Stage::Idle, QStringLiteral("opened inside a frame"));
    FUZZ_CHECK(frameLength >= FrameParser::kMinLength + 6, QString::number(frameLength));
    m_stage = Stage::Opened;
    m_length = frameLength;
    events << QStringLiteral("open %1").arg(frameLength);
  }
  void frameStarted(const FrameParser::Header &header) override {
    FUZZ_CHECK(m_stage == Stage::Opened, QStringLiteral("started without a head"));
    FUZZ_CHECK(header.frameLength == m_length, QStringLiteral("length changed"));
    FUZZ_CHECK(header.dataLength >= 0 && header.dataLength < m_length, QString::number(header.dataLength));
    FUZZ_CHECK(header.name.size() <= FrameParser::kMaxHeader, QString::number(header.name.size()));
    m_stage = Stage::Data;
    m_data = header.dataLength;
    m_hash.reset();
    events
        << QStringLiteral("start %1 %2").arg(QString::fromLatin1(header.name.toHex())).arg(header.dataLength);
  }
  void frameData(QByteArrayView bytes) override {
    FUZZ_CHECK(m_stage == Stage::Data, QStringLiteral("data outside a frame"));
    FUZZ_CHECK(bytes.size() <= m_data, QStringLiteral("more data than announced"));
    m_data -= bytes.size();
    m_hash.addData(bytes);
  }
  void frameEnded(FrameParser::End end) override {
    const bool data = end == FrameParser::End::Complete || end == FrameParser::End::BadTrailer;
    FUZZ_CHECK(data ? m_stage == Stage::Data : m_stage == Stage::Opened,
               QStringLiteral("end %1 in stage %2").arg(int(end)).arg(int(m_stage)));
    if (data) FUZZ_CHECK(m_data == 0, QStringLiteral("%1 bytes of data missing").arg(m_data));
    events << QStringLiteral("end %1 %2").arg(int(end)).arg(QString::fromLatin1(m_hash.result().toHex()));
    m_stage = Stage::Idle;
  }
  void bytesSkipped(qint64 count) override {
    FUZZ_CHECK(count > 0, QString::number(count));
    skipped += count;
  }

 private:
  enum class Stage { Idle, Opened, Data };
  Stage m_stage = Stage::Idle;
  qint64 m_length = 0;
  qint64 m_data = 0;
  QCryptographicHash m_hash{QCryptographicHash::Sha1};
};

struct Reading {
  QStringList events;
  qint64 skipped = 0;
};

Reading parse(QByteArrayView bytes, int cut) {
  Recorder r;
  FrameParser parser;
  qsizetype at = 0;
  int step = 0;
  while (at < bytes.size()) {
    const qsizetype n =
        cut ? std::min<qsizetype>(bytes.size() - at, 1 + (step++ * 7 + cut) % (cut + 1)) : bytes.size();
    parser.feed(bytes.sliced(at, n), r);
    FUZZ_CHECK(parser.frameReceived() <= parser.frameLength(), QStringLiteral("read past the frame"));
    at += n;
  }
  return {r.events, r.skipped};
}

// Every file under `root`, as paths relative to it.
QStringList filesUnder(const QString &root) {
  QStringList files;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int cut = data[0] % 64;
  const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

  const Reading whole = parse(bytes, 0);
  const Reading pieces = parse(bytes, cut);
  FUZZ_CHECK(whole.events == pieces.events,
             whole.events.join(u'\n') + QStringLiteral("\n---\n") + pieces.events.join(u'\n'));
  FUZZ_CHECK(whole.skipped == pieces.skipped, QStringLiteral("%1 %2").arg(whole.skipped).arg(pieces.skipped));

  // What the receiver leaves on disk.
  static QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("downloaded"));
  QStringList received;
  {
    FileReceiver receiver;
    receiver.setFolder(folder);
    receiver.setMaxFrame(1 << 20);
    QObject::connect(&receiver, &FileReceiver::fileReceived, [&](const QString &path, const QString &name) {
      FUZZ_CHECK(checkReceivedName(name) == name, name);
      FUZZ_CHECK(QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath(), path);
      received << QStringLiteral("downloaded/") + name;
    });
    receiver.feed(bytes);
    // Files are synced and named on a worker; their answers come through
    // the event loop.
    while (receiver.finishing() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QStringList left = filesUnder(root.path());
  left.removeAll(QStringLiteral("downloaded"));
  for (const QString &file : left)
    FUZZ_CHECK(received.contains(file), QStringLiteral("left behind: ") + file);
  QDir(folder).removeRecursively();
  return 0;
}
