/*
 * Feeds hostile HTML to a ChatSrvMSG window and checks what is left of it in the window's text
 * view. Notice owns the window: show() hands it a page and paints it, and the tests then read the
 * plain text, the link addresses or the table nesting, or look for a marker picture. Size and
 * depth are compared with html::Policy::page(), so a changed policy moves the expected limits
 * along with it.
 */
#include "connection/windows/chatsrvmsg.h"
#include "foundation/htmlsanitizer.h"
#include "foundation/windows/safebrowser.h"
#include "support/hostilehtml.h"
#include "support/temphome.h"

#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Every link address the view holds.
QStringList anchors(const QTextDocument *document) {
  QStringList out;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) out << it.fragment().charFormat().anchorHref();
  return out;
}

struct Notice {
  // Declared before window, so it is constructed first and destroyed last: the window's whole life
  // falls inside that of home.
  TempHome home;
  ChatSrvMSG window;
  void show(const QString &html) {
    window.ShowServerText(html);
    // Renders the window into a pixmap that is thrown away. This forces layout and painting
    // although the window is never shown, so work done only while painting is tested too.
    window.grab();
  }
  QString text() const { return window.view()->toPlainText(); }
};

}  // namespace

TEST(HostileNotice, ShowsItsTextAndNothingItNamesOrRuns) {
  FifoTrap trap;
  Notice notice;
  notice.show(HostilePage(QStringLiteral("notice.html"), trap.path()));
  EXPECT_FALSE(trap.opened());
  EXPECT_TRUE(notice.text().contains(QStringLiteral("Welcome back, member!")));
  EXPECT_TRUE(notice.text().contains(QStringLiteral("The end.")));
  EXPECT_FALSE(notice.text().contains(QStringLiteral("document.location")));
  EXPECT_FALSE(notice.text().contains(QStringLiteral("Server notice")));
  // Neither the file link nor the script link is a link any more.
  EXPECT_TRUE(anchors(notice.window.view()->document()).isEmpty());
}

TEST(HostileNotice, ShowsNoPictureFromTheDisk) {
  Notice notice;
  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("pic.png"));
  ASSERT_TRUE(WriteMarkerPicture(picture));
  // The same file is named twice, as a bare path and as a file: URL, since either form could reach
  // the disk.
  for (const QString &source : {picture, QUrl::fromLocalFile(picture).toString()}) {
    notice.show(QStringLiteral("<p>look <img src='%1'></p>").arg(source));
    EXPECT_FALSE(ShowsMarker(&notice.window)) << source.toStdString();
    EXPECT_TRUE(notice.text().contains(QStringLiteral("look")));
  }
}

TEST(HostileNotice, DeepOrHugePagesAreCutDownBeforeTheyReachTheView) {
  Notice notice;
  // Each level of tables doubles the layout time: 24 took minutes.
  notice.show(HostilePage(QStringLiteral("nested-tables.html")));
  EXPECT_LE(TableNesting(notice.window.view()->document()), html::Policy::page().maxTableDepth);
  EXPECT_TRUE(notice.text().contains(QStringLiteral("deep")));

  // Three thousand overflowed the stack.
  notice.show(QStringLiteral("<table><tr><td>").repeated(3000) + QStringLiteral("bottom"));
  EXPECT_LE(TableNesting(notice.window.view()->document()), html::Policy::page().maxTableDepth);
  EXPECT_TRUE(notice.text().contains(QStringLiteral("bottom")));

  notice.show(QStringLiteral("<font>").repeated(100000) + QStringLiteral("inside"));
  EXPECT_TRUE(notice.text().contains(QStringLiteral("inside")));

  // A 16 MiB word took minutes and most of a gigabyte.
  notice.show(QString(16 << 20, u'w'));
  const QString shown = notice.text();
  // Zero-width spaces are subtracted because they are not letters of the word; what remains must
  // be exactly maxText, not merely below it.
  EXPECT_EQ(shown.size() - shown.count(QChar(0x200B)), html::Policy::page().maxText);
}
