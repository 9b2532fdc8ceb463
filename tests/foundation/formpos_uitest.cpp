/*
 * Checks that SaveFormPos and RestoreFormPos carry a window's place and size from one widget to
 * another through the settings store. The widget's object name forms the keys, as in
 * ChatRoom.WindowState under Sizes, so widgets sharing a name share one stored place. Each test
 * needs its TempHome first, to keep the store apart.
 */
#include "foundation/windows/formpos.h"

#include "foundation/settingsstore.h"
#include "support/temphome.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(FormPos, AWindowReopensWhereItWasLeftAtTheSameSize) {
  TempHome home;
  QPoint corner;
  {
    QWidget first;
    first.setObjectName(QStringLiteral("ChatRoom"));
    first.setGeometry(120, 90, 320, 240);
    first.show();
    // pos() counts the window frame while setGeometry does not, so the corner is read back after
    // showing instead of assumed to be 120, 90.
    corner = first.pos();
    SaveFormPos(&first);
  }
  EXPECT_EQ(SettingsStore::read(QStringLiteral("Sizes"), QStringLiteral("ChatRoom.WindowState")),
            QStringLiteral("0"));
  QWidget again;
  again.setObjectName(QStringLiteral("ChatRoom"));
  // Differs from the stored values in place and size, so a restore that did nothing would show.
  again.setGeometry(10, 10, 100, 100);
  RestoreFormPos(&again, false);
  again.show();
  EXPECT_EQ(again.pos(), corner);
  EXPECT_EQ(again.size(), QSize(320, 240));
  // Shown and stored again, it keeps its size: no growth by the frame.
  SaveFormPos(&again);
  QWidget third;
  third.setObjectName(QStringLiteral("ChatRoom"));
  RestoreFormPos(&third, false);
  EXPECT_EQ(third.size(), QSize(320, 240));

  QWidget positionOnly;
  positionOnly.setObjectName(QStringLiteral("ChatRoom"));
  positionOnly.setGeometry(10, 10, 100, 100);
  // With true only the position is restored, and the size stays 100 by 100.
  RestoreFormPos(&positionOnly, true);
  EXPECT_EQ(positionOnly.pos(), corner);
  EXPECT_EQ(positionOnly.size(), QSize(100, 100));
}

TEST(FormPos, AHiddenWindowStoresOnlyItsStateAndMissingKeysChangeNothing) {
  TempHome home;
  QWidget hidden;
  hidden.setObjectName(QStringLiteral("ChatPM"));
  hidden.setGeometry(50, 60, 200, 150);
  SaveFormPos(&hidden);
  EXPECT_EQ(SettingsStore::read(QStringLiteral("Sizes"), QStringLiteral("ChatPM.WindowState")),
            QStringLiteral("1"));
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Sizes"), QStringLiteral("ChatPM.top")));
  RestoreFormPos(&hidden, false);
  EXPECT_EQ(hidden.geometry(), QRect(50, 60, 200, 150));
  // Now left is present but not a number and top is still missing; the geometry must stay whole,
  // not move in part.
  SettingsStore::write(QStringLiteral("Sizes"), QStringLiteral("ChatPM.left"), QStringLiteral("garbage"));
  RestoreFormPos(&hidden, false);
  EXPECT_EQ(hidden.geometry(), QRect(50, 60, 200, 150));
}
