#include "connection/savedaccounts.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/openlink.h"
#include "mainwindow/windows/chatmain.h"
#include "support/temphome.h"
#include "support/ui/linkrecorder.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Text that would turn bold, lose its "&" or take a shortcut if read as markup
// or as a caption.
const QString kNick = QStringLiteral("<b>x</b> & Co");

QAction *find(const ChatMain &main, const char *menu, const char *item) {
  for (QAction *a : main.findChild<QMenu *>(QLatin1String(menu))->actions())
    if (a->objectName() == QLatin1String(item) && a->isVisible()) return a;
  return nullptr;
}

}  // namespace

TEST(OutsideText, MenuCaptionsShowMemberTextAsTypedWithoutShortcuts) {
  TempHome home;
  Session session;
  session.MyNick = kNick;
  ChatMain main(&session);
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       kNick + QChar(2) + QChar(3) + QStringLiteral("Ann&Bob") + QChar(2) + QChar(3));
  main.FillSwitchUserMenu();
  main.BuildAwayMenus({{kNick, QStringLiteral("away")}});

  struct Case {
    const char *menu;
    const char *item;
    QString shown;
    QString shortcut;  // only the program's own leading "&" may give one
  } cases[] = {
      {"awayDropDown", "awy3", kNick, QStringLiteral("Alt+<")},
      {"switchusers", "currentnick", QStringLiteral("Current: ") + kNick, QString()},
      {"switchusers", "nickswitch", QStringLiteral("Switch to: Ann&Bob"), QString()},
  };
  for (const Case &c : cases) {
    QAction *a = find(main, c.menu, c.item);
    ASSERT_NE(a, nullptr) << c.item;
    // What the menu draws: the caption without its shortcut marks.
    EXPECT_EQ(a->iconText(), c.shown) << c.item;
    EXPECT_EQ(QKeySequence::mnemonic(a->text()).toString(), c.shortcut) << c.item;
  }
  // The away item in the menu bar: the member's title as typed.
  QStringList away;
  for (QAction *a : main.findChild<QMenu *>(QStringLiteral("awaymessage"))->actions())
    if (a->objectName() == QLatin1String("awaydat") && a->isVisible()) away << a->iconText();
  EXPECT_EQ(away, (QStringList{"Be Right Back..", kNick}));
}

TEST(OutsideText, TheMainTitleShowsTheNickAsTyped) {
  TempHome home;
  for (const QString &nick : {kNick, QStringLiteral("a[*]b"), QStringLiteral("[*][*]")}) {
    Session session;
    session.MyNick = nick;
    ChatMain main(&session);
    main.SetMainTitle();
    main.show();
    ASSERT_NE(main.windowHandle(), nullptr);
    EXPECT_EQ(main.windowHandle()->title(), nick + QStringLiteral("'s Buddylist")) << nick.toStdString();
  }
}

TEST(OutsideText, StatusPanelsShowServerTextAsTyped) {
  TempHome home;
  ChatMain main;
  main.ShowOnlineCount(kNick);
  main.ShowScore(kNick);
  EXPECT_TRUE(main.onlinePanel().endsWith(kNick));
  EXPECT_TRUE(main.scorePanel().endsWith(kNick));
  for (QLabel *label : main.findChildren<QLabel *>()) {
    if (label->text().contains(kNick)) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  }
}

// What the desktop receives for a mail link in a page: the address and the
// subject, never the attachment the page asked for.
TEST(OutsideText, MailLinksReachTheDesktopWithoutAttachments) {
  LinkRecorder desktop;
  EXPECT_TRUE(OpenLinkOutside(QUrl(QStringLiteral("mailto:a@b.example?attach=/etc/passwd&subject=Hi")), nullptr));
  EXPECT_FALSE(OpenLinkOutside(QUrl(QStringLiteral("mailto:a@b.example%3Fattach=/etc/passwd")), nullptr));
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(desktop.opened[0], QUrl(QStringLiteral("mailto:a@b.example?subject=Hi")));
}
