/*
 * Creates real widgets, then lets Windows find them through the whole program's windows rather
 * than through pointers handed in, so each test must delete what it made or the next walk and its
 * counts would include it.
 */
#include "foundation/windows/windows.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class SkinnedWindow : public QWidget {
  Q_OBJECT
 public:
  // Q_INVOKABLE puts the method in the meta-object, so it can be called by name on a plain
  // QWidget.
  Q_INVOKABLE void DoSkin() { ++skins; }
  int skins = 0;
};

class PlainWindow : public QWidget {
  Q_OBJECT
};

}  // namespace

TEST(Windows, ThemeReachesEveryWindowThatHasOneAndSkipsTheOthers) {
  auto *plain = new PlainWindow;  // first in the list: must not stop the walk
  auto *a = new SkinnedWindow;
  auto *b = new SkinnedWindow;
  b->hide();
  Windows::doAllSkins();
  EXPECT_EQ(a->skins, 1);
  EXPECT_EQ(b->skins, 1);
  EXPECT_EQ(Windows::loadedNamed("SkinnedWindow").size(), 2);
  delete plain;
  delete a;
  delete b;
}

TEST(Windows, SingleCreatesOnceAndAgainAfterTheWindowIsGone) {
  QPointer<PlainWindow> slot;
  int made = 0;
  auto make = [&] {
    ++made;
    return new PlainWindow;
  };
  PlainWindow *first = Windows::single(slot, make);
  EXPECT_EQ(Windows::single(slot, make), first);
  EXPECT_EQ(made, 1);
  delete first;
  PlainWindow *second = Windows::single(slot, make);
  EXPECT_EQ(made, 2);
  delete second;
}

TEST(Windows, CloseAllNamedRunsEachWindowsClose) {
  auto *a = new SkinnedWindow;
  a->setAttribute(Qt::WA_DeleteOnClose);
  a->show();
  auto *keep = new PlainWindow;
  keep->show();
  // Closing deletes the window because of WA_DeleteOnClose, perhaps only later in the event loop,
  // so both gone and hidden are accepted.
  QPointer<SkinnedWindow> guard(a);
  Windows::closeAllNamed({"SkinnedWindow"});
  EXPECT_TRUE(!guard || !guard->isVisible());
  EXPECT_TRUE(keep->isVisible());
  delete keep;
}

#include "windows_uitest.moc"
