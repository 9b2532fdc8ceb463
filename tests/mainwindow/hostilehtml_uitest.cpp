/*
 * Feeds hostile pages to the ads pane and to the help window and checks that what they name is
 * neither opened nor fetched. The ads pane gets its text directly, while help loads its page from
 * a local server through the configured host. A trap file named in the page reports whether it was
 * opened, and table nesting is held to the page policy's limit.
 */
#include "foundation/chatsettings.h"
#include "foundation/htmlsanitizer.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/settingsstore.h"
#include "mainwindow/windows/adspane.h"
#include "mainwindow/webhost.h"
#include "mainwindow/windows/webpagewindow.h"
#include "support/pageserver.h"
#include "support/hostilehtml.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

TEST(HostileWebPages, TheAdsPaneShowsAHostilePageWithoutReadingWhatItNames) {
  TempHome home;
  FifoTrap trap;
  AdsPane pane;
  pane.resize(300, 200);
  pane.show();
  pane.navigate(HostilePage(QStringLiteral("notice.html"), trap.path()));
  // Painting can be what makes a view load its pictures, so the pane is painted before the trap is
  // checked.
  pane.grab();
  EXPECT_FALSE(trap.opened());
  EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("Welcome back, member!")));
  EXPECT_FALSE(pane.toPlainText().contains(QStringLiteral("document.location")));
  // Neither the file link nor the script link is left to follow.
  ASSERT_EQ(pane.links().size(), 0);

  pane.navigate(HostilePage(QStringLiteral("nested-tables.html")));
  pane.grab();
  EXPECT_LE(TableNesting(pane.document()), html::Policy::page().maxTableDepth);

  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("ad.png"));
  ASSERT_TRUE(WriteMarkerPicture(picture));
  pane.navigate(QStringLiteral("<a id='new' href='http://e.example/'><img src='%1'></a>").arg(picture));
  // The picture is a real file that was written successfully, so its absence means that the pane
  // did not load it.
  EXPECT_FALSE(ShowsMarker(&pane));
  ASSERT_EQ(pane.links().size(), 1);
  EXPECT_TRUE(pane.links()[0].external);
}

TEST(HostileWebPages, HelpShowsAHostilePageWithoutReadingWhatItNames) {
  TempHome home;
  FifoTrap trap;
  PageServer web;
  web.setPage(QStringLiteral("/help/"), HostilePage(QStringLiteral("notice.html"), trap.path()).toUtf8() +
                                            HostilePage(QStringLiteral("nested-tables.html")).toUtf8());
  SettingsStore::write(QStringLiteral("General"), QStringLiteral("webhost"), web.host());
  ChatSettings settings(nullptr, nullptr);
  ChatHelp help(&settings);
  help.show();
  ASSERT_TRUE(waitUntil([&] { return help.view()->toPlainText().contains(QStringLiteral("The end.")); }));
  help.grab();
  EXPECT_FALSE(trap.opened());
  EXPECT_LE(TableNesting(help.view()->document()), html::Policy::page().maxTableDepth);
  // Just one request: nothing else that the page names was fetched from this server.
  EXPECT_EQ(web.requests(), QStringList{"/help/"});
}
