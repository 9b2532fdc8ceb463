#include "app/startup.h"

#include "app/windowregistry.h"
#include "foundation/smileyfiles.h"
#include "rooms/chatline.h"
#include "rooms/windows/chatsmile.h"
#include "support/temphome.h"

#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// How far apart two pictures are, in pixels: a pixel shown in one and clear
// in the other counts 1, a pixel shown in both counts its largest colour
// difference. Pictures of different sizes are always apart.
double Apart(const QImage &a, const QImage &b) {
  if (a.size() != b.size()) return 1e9;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row);
      const QRgb q = y.pixel(col, row);
      const bool shownP = qAlpha(p) >= 128;
      const bool shownQ = qAlpha(q) >= 128;
      if (shownP != shownQ) {
        sum += 1;
      } else if (shownP) {
        const int most = std::max(
            {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        sum += most / 255.0;
      }
    }
  }
  return sum;
}

// At 15 x 15 a face's eyes and mouth are a handful of pixels; two pictures
// that differ in fewer are the same face to the eye.
constexpr double kClearlyApart = 4.0;

// The picture a chat line shows for `text`, read from the file its markup
// names, and that file's id.
struct LinePicture {
  int id = 0;
  QImage image;
};
LinePicture PictureOfLine(const QString &text) {
  ChatLineSettings settings;
  settings.smiles = true;
  const QString body = LineBody(ChatText(text), settings);
  static const QRegularExpression src(QStringLiteral("<img [^>]*src='([^']*)'"));
  const QRegularExpressionMatch match = src.match(body);
  if (!match.hasMatch()) return {};
  const QString path = QUrl(match.captured(1)).toLocalFile();
  for (int id = Smileys::kFirstId; id <= Smileys::kLastId; ++id)
    if (path == Smileys::path(id)) return {id, QImage(path)};
  return {};
}

class SmileyPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    m_startup.setMediaProbe([] { return true; });
    m_startup.Main();
    ASSERT_NE(m_startup.mainWindow(), nullptr);
    // The pictures as the picker shows them, cell n for code ";n".
    ChatSmile *picker = m_startup.windows()->smileyPicker();
    for (int n = 1; n <= 53; ++n) {
      auto *cell = picker->findChild<QLabel *>(QStringLiteral("Picture1_%1").arg(n));
      ASSERT_NE(cell, nullptr) << n;
      m_cells[100 + n] = cell->pixmap().toImage();
    }
  }

  TempHome m_home;
  Startup m_startup;
  std::map<int, QImage> m_cells;
};

}  // namespace

TEST_F(SmileyPictures, EveryCodeShowsAPictureOfItsOwn) {
  for (int n = 1; n <= 53; ++n) {
    const LinePicture line = PictureOfLine(QStringLiteral(";%1").arg(n));
    ASSERT_EQ(line.id, 100 + n) << n;
    ASSERT_FALSE(line.image.isNull()) << n;
    // The line and the picker show one picture for a code.
    EXPECT_EQ(Apart(line.image, m_cells[line.id]), 0.0) << n;
    for (const auto &[other, image] : m_cells) {
      if (other != line.id) {
        EXPECT_GE(Apart(line.image, image), kClearlyApart) << n << " looks like " << other;
      }
    }
  }
}

TEST_F(SmileyPictures, EveryEmoticonShowsAPictureNoOtherPictureLooksLike) {
  for (const Emoticon &row : EmoticonTable) {
    const LinePicture line = PictureOfLine(QString::fromLatin1(row.text));
    ASSERT_EQ(line.id, row.pictureId) << row.text;
    ASSERT_FALSE(line.image.isNull()) << row.text;
    EXPECT_EQ(Apart(line.image, m_cells[row.pictureId]), 0.0) << row.text;
    for (const auto &[other, image] : m_cells) {
      if (other != row.pictureId) {
        EXPECT_GE(Apart(line.image, image), kClearlyApart) << row.text << " looks like " << other;
      }
    }
  }
}
