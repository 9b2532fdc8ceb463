#include "foundation/processend.h"

#include "foundation/wholefile.h"
#include "support/temphome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

// A library left a thread it cannot end: the process ends at once with
// main's code, past the exit handlers, yet a file still being finished in
// the background is whole under its name and what was written to an output
// stream is out.
TEST(ProcessEnd, AThreadLeftEndsTheProcessOnceItsFilesAreFinishedAndItsOutputFlushed) {
  TempHome home;
  const QByteArray bytes(48 * 1024 * 1024, 'r');
  home.writeFile(QStringLiteral("received.bin"), bytes);
  const QString copy = home.path(QStringLiteral("copy.bin"));
  const QString note = home.path(QStringLiteral("note.txt"));

  EXPECT_EXIT(
      {
        processend::markThreadLeft();
        CopyWholeFileInBackground(home.path(QStringLiteral("received.bin")), copy, nullptr, {});
        std::FILE *out = std::fopen(QFile::encodeName(note).constData(), "w");  // fully buffered
        std::fputs("last words", out);
        processend::finish(3);
        std::fputs(" after the end", out);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(QFileInfo(copy).size(), bytes.size());
  EXPECT_EQ(home.readFile(QStringLiteral("note.txt")), "last words");
}
