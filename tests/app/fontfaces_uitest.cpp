// Lines that name font faces cost their viewers what the same lines with
// colours cost: the program, as it starts and logs in against a scripted
// server, shows a room's lines of two hundred faces each (made-up ones with
// the machine's own and the common ones among them, known faces in every
// letter case, lists of them in every order), and neither its time nor the
// families its view hands Qt grow with them.

#include "foundation/fontfaces.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QTextFormat>

#include <gtest/gtest.h>

#include <cctype>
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

// The font families the view's text asks Qt for, spelt as Qt gets them (it
// keeps a family for each spelling), and the lists of them.
struct Families {
  QSet<QString> names;
  QSet<QStringList> lists;
};
Families familiesOf(const QTextDocument *document) {
  Families out;
  for (const QTextFormat &format : document->allFormats()) {
    const QStringList list = format.toCharFormat().fontFamilies().toStringList();
    if (list.isEmpty()) continue;
    out.lists.insert(list);
    for (const QString &family : list) out.names.insert(family);
  }
  return out;
}

// `name` with the case of its letters flipped where the bits of `n` say.
QByteArray spelt(QByteArray name, int n) {
  for (qsizetype i = 0; i < name.size(); ++i)
    if ((n >> (i % 16)) & 1) {
      const char c = name[i];
      name[i] =
          static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    }
  return name;
}

// Three of `faces` chosen and ordered by `n`, as a face list.
QByteArray listOf(const QList<QByteArray> &faces, int n) {
  const qsizetype k = faces.size();
  return faces[n % k] + ", " + faces[(n / k + 1) % k] + "," + faces[(n / (k * k) + 2) % k];
}

}  // namespace

TEST(FontFaces, LinesOfManyFacesCostWhatLinesOfColoursCostAndBringFewFaces) {
  ScriptedServer server;
  StartedProgram p(server.port());
  ChatView *view = nullptr;
  ASSERT_NO_FATAL_FAILURE(p.enterRoom(server, "Lobby", &view));

  // The machine's families a face attribute can name, and the common faces.
  static const QRegularExpression nameable(QStringLiteral("^[A-Za-z0-9 _-]+$"));
  QList<QByteArray> machine;
  for (const QString &family : QFontDatabase::families())
    if (nameable.match(family).hasMatch()) machine.append(family.toLatin1());
  ASSERT_FALSE(machine.isEmpty());
  QList<QByteArray> common;
  for (const QString &face : fontfaces::CommonFaces()) common.append(face.toLatin1());
  const QList<QByteArray> known = machine + common;
  const auto font = [](const QByteArray &face) { return "<font face='" + face + "'>x</font>"; };

  const auto colour = [](int n) {
    return "<font color='#" + QByteArray::number(0x100000 + n * 7, 16).right(6) + "'>x</font>";
  };
  const auto plain = [](int) { return QByteArray("x "); };
  const struct {
    const char *kind;
    std::function<QByteArray(int)> piece;
  } kinds[] = {
      {"made-up faces among known ones",
       [&](int n) {
         return font(n % 4 == 3 ? known[(n / 4) % known.size()] : "F" + QByteArray::number(n, 36));
       }},
      {"common faces in other cases", [&](int n) { return font(spelt(common[n % common.size()], n / 3)); }},
      {"the machine's families in other cases",
       [&](int n) { return font(spelt(machine[n % machine.size()], n / 3)); }},
      {"lists of common faces in other orders", [&](int n) { return font(listOf(common, n)); }},
      {"lists of known faces in other orders and cases",
       [&](int n) { return font(spelt(listOf(known, n), n)); }},
  };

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
  // Of the families the lines named, the view hands Qt only the common ones
  // and a bounded few of the machine's, each in one spelling and alone.
  const qsizetype most = fontfaces::CommonFaces().size() + fontfaces::kMostMachineFaces;
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.kind);
    const double faces = shown(k.piece);
    const double again = shown(k.piece);
    std::cout << k.kind << ": colours " << colours << " ms, faces " << faces << " ms, again " << again
              << " ms" << std::endl;
    // A small factor, with room for a busy machine's noise.
    if (kTimesCompare) {
      EXPECT_LT(faces, 3 * colours + 50);
      EXPECT_LT(again, 3 * colours + 50);
    }
    const Families families = familiesOf(view->document());
    EXPECT_LE(families.names.size(), most) << families.names.size() << " families";
    EXPECT_LE(families.lists.size(), most) << families.lists.size() << " lists of families";
  }
}
