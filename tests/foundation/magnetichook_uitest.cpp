#include "foundation/windows/magnetichook.h"

#include "support/testhelpers.h"

#include <QCursor>
#include <QWidget>

#include <gtest/gtest.h>

TEST(MagneticHook, DraggingTheMainWindowCarriesItsGluedChildAndSnapsAChild) {
  if (!MagneticHook::snappingAvailable()) GTEST_SKIP() << "the platform places the windows";
  QWidget main;
  main.setGeometry(100, 100, 400, 300);
  main.show();
  // Both inside the screen: a glued move takes no window further out of it.
  QWidget child;
  child.resize(150, 100);
  child.show();
  // Its left edge on the main window's right edge: glued.
  child.move(main.frameGeometry().right() + 1, main.frameGeometry().top() + 20);
  const QPoint childStart = child.pos();
  MagneticHook hook;
  ASSERT_TRUE(hook.AddWindow(&main));
  ASSERT_TRUE(hook.AddWindow(&child, &main));
  EXPECT_FALSE(hook.AddWindow(&child, &main));
  ASSERT_TRUE(hook.magnet().isGlued(reinterpret_cast<cMagneticWnd::Handle>(&child)));

  QCursor::setPos(150, 110);
  QCursor::setPos(180, 140);
  main.move(main.pos() + QPoint(30, 30));
  EXPECT_TRUE(waitUntil([&] { return child.pos() == childStart + QPoint(30, 30); }))
      << child.pos().x() << "," << child.pos().y() << " cursor " << QCursor::pos().x();

  // Dragged to 6 pixels right of the main window, the child lines up with it.
  QCursor::setPos(600, 300);
  const int mainRight = main.frameGeometry().right() + 1;
  QCursor::setPos(600, 200);
  child.move(mainRight + 6, child.pos().y() + 100);
  EXPECT_TRUE(waitUntil([&] { return child.frameGeometry().left() == mainRight; }))
      << child.frameGeometry().left() << " vs " << mainRight;

  EXPECT_TRUE(hook.RemoveWindow(&child));
  EXPECT_FALSE(hook.RemoveWindow(&child));
}
