#include "directconnect/fileframe.h"
#include "directconnect/filereceiver.h"
#include "support/failingwrites.h"
#include "support/loopwatch.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

// A received file of 1 GB is finished, its every byte synced to disk and
// the file given its name, while the event loop keeps turning: the windows
// never freeze for the sync, however slow the disk. The file is whole once
// the conversation hears it arrived, and only then.
TEST(ReceivedFile, A1GBFileIsFinishedWhileTheEventLoopKeepsTurning) {
  constexpr int kTag = 20;
  constexpr qsizetype kPiece = 8 * 1024 * 1024;
  constexpr int kPieces = 128;  // 1 GiB
  TempHome home;
  FileReceiver receiver;
  receiver.setFolder(home.path(QStringLiteral("downloaded")));
  receiver.setPacketTag(kTag);
  QSignalSpy received(&receiver, &FileReceiver::fileReceived);
  QSignalSpy failed(&receiver, &FileReceiver::storeFailed);

  // Each piece its own byte, so a piece out of place shows.
  const auto piece = [](int i) { return QByteArray(kPiece, char('a' + i % 26)); };
  receiver.feed(*fileframe::head(QStringLiteral("big.bin"), kPiece * kPieces, kTag));
  for (int i = 0; i < kPieces; ++i) receiver.feed(piece(i));
  ASSERT_TRUE(failed.isEmpty()) << failed.value(0).value(0).toString().toStdString();

  // The gigabyte lies in the page cache, waiting for its sync; the trailer
  // ends the frame. The sync's time is the syncing thread's processor time:
  // a sync on the loop would hold it past the bound however fast the disk,
  // and a loaded machine's disk, which makes any thread wait (for its own
  // code paged in, too), fails nothing.
  SlowDisk disk(home.path(QStringLiteral("downloaded")), 0, 0, 2 * kLongestTurnMs);
  LoopGaps gaps(threadCpuMs);
  receiver.feed(fileframe::kTrailer.toByteArray());
  EXPECT_TRUE(received.isEmpty()) << "complete before its bytes were on disk";
  ASSERT_TRUE(waitUntil([&] { return !received.isEmpty() || !failed.isEmpty(); }, 120000));
  EXPECT_LT(gaps.longestMs(), kLongestTurnMs);
  ASSERT_TRUE(failed.isEmpty()) << failed.value(0).value(0).toString().toStdString();

  QFile file(received.value(0).value(0).toString());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_EQ(file.size(), kPiece * kPieces);
  for (int i = 0; i < kPieces; ++i) ASSERT_EQ(file.read(kPiece), piece(i)) << "piece " << i;
}
