#include "foundation/windows/safebrowser.h"
#include "foundation/smileyfiles.h"
#include "foundation/viewresources.h"
#include "support/hostilehtml.h"
#include "support/temphome.h"

#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

// Every page here goes to the view as it is, without the sanitiser: the view
// alone must keep a page from reading files.

namespace {

// A view on screen showing `html`, drawn once so every picture was asked for.
struct ShownPage {
  SafeBrowser view;
  explicit ShownPage(const QString &html) {
    view.resize(400, 300);
    view.show();
    view.setHtml(html);
    view.grab();
  }
};

// The working folder for one test; relative names resolve against it.
class InFolder {
 public:
  explicit InFolder(const QString &path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
  ~InFolder() { QDir::setCurrent(m_old); }

 private:
  QString m_old;
};

}  // namespace

TEST(SafeBrowser, APageCannotMakeTheViewOpenAPipeOrADevice) {
  FifoTrap trap;
  ShownPage shown(HostilePage(QStringLiteral("notice.html"), trap.path()));
  EXPECT_TRUE(shown.view.toPlainText().contains(QStringLiteral("Welcome back")));
  EXPECT_FALSE(trap.opened());

  // A smiley name that leads to a pipe is not read either.
  TempHome home;
  QDir().mkpath(home.path(QStringLiteral("smiles")));
  ASSERT_EQ(::symlink(QFile::encodeName(trap.path()).constData(),
                      QFile::encodeName(Smileys::path(111)).constData()),
            0);
  ShownPage smiley(QStringLiteral("<img src='%1'>").arg(QUrl::fromLocalFile(Smileys::path(111)).toString()));
  EXPECT_FALSE(trap.opened());
}

TEST(SafeBrowser, ShowsOnlyTheSmileyPicturesOfTheProgramFolder) {
  TempHome home;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(WriteMarkerPicture(elsewhere.filePath(QStringLiteral("pic.png"))));
  // Qt tries an address it cannot fetch as a relative file name.
  ASSERT_TRUE(WriteMarkerPicture(elsewhere.filePath(QStringLiteral("http:/host.example/pic.png"))));
  ASSERT_TRUE(WriteMarkerPicture(Smileys::path(110)));
  ASSERT_TRUE(WriteMarkerPicture(home.path(QStringLiteral("pic.png"))));
  // A file too big to be a smiley is not one of ours.
  ASSERT_TRUE(WriteMarkerPicture(Smileys::path(113)));
  {
    QFile big(Smileys::path(113));
    ASSERT_TRUE(big.open(QIODevice::Append));
    big.write(QByteArray(kMaxSmileyFileSize, '\0'));
  }
  InFolder folder(elsewhere.path());
  const QString smiley = QUrl::fromLocalFile(Smileys::path(110)).toString();

  const struct {
    QString source;
    bool shown;
  } cases[] = {
      {smiley, true},
      {elsewhere.filePath(QStringLiteral("pic.png")), false},
      {QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("pic.png"))).toString(), false},
      {QStringLiteral("pic.png"), false},
      {QStringLiteral("http://host.example/pic.png"), false},
      {Smileys::path(110), false},  // a path is no address
      {QUrl::fromLocalFile(home.path(QStringLiteral("smiles/../pic.png"))).toString(), false},
      {QUrl::fromLocalFile(Smileys::path(113)).toString(), false},
      {QStringLiteral("file://host.example") + Smileys::path(110), false},
  };
  for (const auto &c : cases) {
    ShownPage shown(QStringLiteral("<p><img src='%1'></p>").arg(c.source));
    EXPECT_EQ(ShowsMarker(&shown.view), c.shown) << c.source.toStdString();
  }
}

TEST(SafeBrowser, ShowsTheProgramsOwnResources) {
  SafeBrowser view;
  // The placeholder is what a refused picture looks like; a resource is not.
  const QImage refused =
      view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
          .value<QImage>();
  EXPECT_EQ(refused, SafeBrowser::placeholderImage());
  Q_INIT_RESOURCE(smiles);
  const QImage own =
      view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/smiles/101.gif")))
          .value<QImage>();
  EXPECT_FALSE(own.isNull());
  EXPECT_NE(own, SafeBrowser::placeholderImage());
  EXPECT_EQ(
      view.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("qrc:/x.css"))).toString(),
      QString());
}
