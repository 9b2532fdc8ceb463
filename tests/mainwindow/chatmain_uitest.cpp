/*
 * Drives a main window built without a session through its public calls and reads the effect back
 * from its actions, menus and toolbar. Most of these are found by object name, so renaming one
 * breaks a test even if the window looks the same. The tests share no state; each builds its own
 * window.
 */
#include "mainwindow/windows/chatmain.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

TEST(ChatMain, OnlineMenusSwitchTogether) {
  ChatMain main;
  const char *items[] = {"awaymessage", "changepassword", "formatnickname", "console",
                         "editbuddys",  "editprofile",    "loginoff"};
  for (bool online : {false, true}) {
    main.SetOnlineMenus(online);
    for (const char *name : items) {
      auto *item = main.findChild<QAction *>(QLatin1String(name));
      ASSERT_NE(item, nullptr) << name;
      EXPECT_EQ(item->isEnabled(), online) << name;
    }
  }
}

TEST(ChatMain, AwayMenusListEverySavedMessage) {
  ChatMain main;
  main.BuildAwayMenus({{"Lunch", "Out for lunch"}, {"Game", "Playing"}});
  auto *dropDown = main.findChild<QMenu *>(QStringLiteral("awayDropDown"));
  ASSERT_NE(dropDown, nullptr);
  QStringList keys;
  for (QAction *a : dropDown->actions()) keys << a->objectName();
  // Message keys carry the position in the menu, counted from 1: "new" and "spc1" take places 1
  // and 2, so Lunch becomes awy3 and Game awy4.
  EXPECT_EQ(keys, (QStringList{"new", "spc1", "awy3", "awy4", "spc2", "edt"}));
  EXPECT_EQ(dropDown->actions().at(2)->text(), QStringLiteral("&Lunch"));
  EXPECT_EQ(dropDown->actions().at(3)->data().toString(), QStringLiteral("Playing"));

  auto *menu = main.findChild<QMenu *>(QStringLiteral("awaymessage"));
  QStringList titles;
  for (QAction *a : menu->actions())
    if (a->objectName() == QLatin1String("awaydat") && a->isVisible()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"Be Right Back..", "Lunch", "Game"}));

  // Built again: the drop-down is rebuilt, not appended to.
  main.BuildAwayMenus({{"Lunch", "Out for lunch"}});
  // One message between the four fixed entries makes 5; appending to the old menu would leave
  // more.
  EXPECT_EQ(dropDown->actions().size(), 5);
}

TEST(ChatMain, EverySmileyKeepsItsPlaceEvenWhenItsFileIsMissing) {
  QTemporaryDir dir;
  QImage red(15, 15, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue(15, 15, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("101.png"))));
  ASSERT_TRUE(blue.save(dir.filePath(QStringLiteral("103.png"))));
  ChatMain main;
  main.AddSmileyImage(dir.filePath(QStringLiteral("101.png")));
  // An empty path stands for a missing file. It still uses up number 2, so the blue picture stays
  // number 3; numbers start at 1.
  main.AddSmileyImage(QString());
  main.AddSmileyImage(dir.filePath(QStringLiteral("103.png")));
  ASSERT_EQ(main.smileyCount(), 3);
  EXPECT_EQ(main.smileyImage(1).toImage().pixelColor(7, 7), QColor(Qt::red));
  EXPECT_TRUE(main.smileyImage(2).isNull());
  EXPECT_EQ(main.smileyImage(3).toImage().pixelColor(7, 7), QColor(Qt::blue));
}

TEST(ChatMain, MenuSettingsAndClosingHides) {
  ChatMain main;
  main.ApplyMenuSettings(false, false);
  EXPECT_FALSE(main.findChild<QAction *>(QStringLiteral("showads"))->isChecked());
  // The window has not been shown, so isVisible() would be false either way; isHidden() tells
  // whether the toolbar itself was switched off.
  EXPECT_TRUE(main.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->isHidden());
  main.ApplyMenuSettings(true, true);
  EXPECT_FALSE(main.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->isHidden());
  main.SetPlaySoundsMark(true);
  EXPECT_TRUE(main.findChild<QAction *>(QStringLiteral("playsounds"))->isChecked());
  main.show();
  main.close();
  EXPECT_FALSE(main.isVisible());
}
