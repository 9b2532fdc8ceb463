// Lines that name font faces cost their viewers what the same lines with
// colours cost: the program, as it starts and logs in against a scripted
// server, shows a room's lines of two hundred faces each, made-up ones with
// the machine's own and the common ones among them, and neither its time
// nor the faces its view brings into the process's fonts grow with them.

#include "foundation/fontfaces.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QFontDatabase>
#include <QSet>
#include <QTextDocument>
#include <QTextFormat>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

constexpr int kLines = 20;
constexpr int kPerLine = 200;


// `kLines` room lines, each of `kPerLine` pieces that `piece` makes from a
// number no other piece of the batch has; the last ends with `marker`.
QByteArray roomLines(int batch, const std::function<QByteArray(int)> &piece, const QByteArray &marker) {
  QByteArray out;
  for (int l = 0; l < kLines; ++l) {
    QByteArray text;
    for (int k = 0; k < kPerLine; ++k) text += piece((batch * kLines + l) * kPerLine + k);
    if (l == kLines - 1) text += marker;
    out += ScriptedServer::frame(2, 7, "Lobby:Bob:" + text);
  }
  return out;
}

// The font families the view's text asks for.
QSet<QString> familiesOf(const QTextDocument *document) {
  QSet<QString> families;
  for (const QTextFormat &format : document->allFormats())
    for (const QString &family : format.toCharFormat().fontFamilies().toStringList())
      families.insert(family.toLower());
  return families;
}

}  // namespace

TEST(FontFaces, LinesOfManyFacesCostWhatLinesOfColoursCostAndBringFewFaces) {
  ScriptedServer server;
  StartedProgram p(server.port());
  ChatView *view = nullptr;
  ASSERT_NO_FATAL_FAILURE(p.enterRoom(server, "Lobby", &view));

  // Faces of every kind in turn: made up, the machine's own, the common ones.
  QList<QByteArray> known;
  for (const QString &family : QFontDatabase::families()) known.append(family.toLatin1());
  for (const QString &face : fontfaces::CommonFaces()) known.append(face.toLatin1());
  const auto face = [&](int n) {
    const QByteArray name = n % 4 == 3 ? known[(n / 4) % known.size()] : "F" + QByteArray::number(n, 36);
    return "<font face='" + name + "'>x</font>";
  };
  const auto colour = [](int n) {
    return "<font color='#" + QByteArray::number(0x100000 + n * 7, 16).right(6) + "'>x</font>";
  };
  const auto plain = [](int) { return QByteArray("x "); };

  // The processor time from the lines' arrival until they are shown and
  // painted.
  int batch = 0;
  const auto shown = [&](const std::function<QByteArray(int)> &piece) {
    const QByteArray marker = "end" + QByteArray::number(batch);
    const QByteArray lines = roomLines(batch++, piece, marker);
    const double start = threadCpuMs();
    server.sendRaw(lines);
    EXPECT_TRUE(waitUntil([&] { return view->toPlainText().contains(QString::fromLatin1(marker)); }, 120000));
    waitUntil([] { return false; }, 100);
    return threadCpuMs() - start;
  };
  shown(plain);
  const double colours = shown(colour);
  const double faces = shown(face);
  const double moreFaces = shown(face);
  std::cout << "colours " << colours << " ms, faces " << faces << " ms, more faces " << moreFaces << " ms"
            << std::endl;
  // A small factor, with room for a busy machine's noise.
  EXPECT_LT(faces, 3 * colours + 50);
  EXPECT_LT(moreFaces, 3 * colours + 50);

  // Of the families the lines named, the view asks only for the common ones
  // and a bounded few of the machine's.
  const QSet<QString> families = familiesOf(view->document());
  EXPECT_LE(families.size(), fontfaces::CommonFaces().size() + fontfaces::kMostMachineFaces)
      << families.size() << " families";
}
