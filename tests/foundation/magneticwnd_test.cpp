#include "foundation/magneticwnd.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

using Rect = cMagneticWnd::Rect;

namespace {

class FakeDesktop : public cMagneticWnd::Desktop {
 public:
  bool isWindow(cMagneticWnd::Handle w) const override { return rects.contains(w); }
  Rect windowRect(cMagneticWnd::Handle w) const override { return rects.value(w); }
  bool isMaximized(cMagneticWnd::Handle w) const override { return maximized.contains(w); }
  Rect workArea() const override { return {0, 0, 1000, 800}; }
  QPoint cursor() const override { return cursorAt; }
  void moveWindows(const QList<QPair<cMagneticWnd::Handle, QPoint>> &list) override {
    moves += list;
    for (const auto &[w, p] : list) rects[w] = rects[w].moved(p.x() - rects[w].left, p.y() - rects[w].top);
  }

  QHash<cMagneticWnd::Handle, Rect> rects;
  QSet<cMagneticWnd::Handle> maximized;
  QPoint cursorAt;
  QList<QPair<cMagneticWnd::Handle, QPoint>> moves;
};

constexpr cMagneticWnd::Handle kMain = 1, kChild = 2, kSecond = 3;

// Drags `w` so that its top-left corner would land at `to` without snapping.
Rect dragTo(cMagneticWnd &m, FakeDesktop &d, cMagneticWnd::Handle w, QPoint to) {
  const Rect start = d.rects[w];
  d.cursorAt = QPoint(start.left + 5, start.top + 5);
  m.EnterSizeMove(w);
  d.cursorAt = to + QPoint(5, 5);
  const Rect placed = m.OnMoving(w, start.moved(to.x() - start.left, to.y() - start.top));
  d.rects[w] = placed;
  m.ExitSizeMove();
  return placed;
}

}  // namespace

TEST(MagneticWnd, AWindowDraggedWithinSnapWidthLinesUp) {
  const struct {
    const char *what;
    QPoint to;
    QPoint expected;
  } cases[] = {
      {"9 pixels right of the main window's right edge", {509, 300}, {500, 300}},
      {"10 pixels right of it: no snap", {510, 300}, {510, 300}},
      {"right edge 9 pixels left of the main window", {-109, 300}, {-100, 300}},
      {"near the work area's left edge", {7, 300}, {0, 300}},
      {"near the work area's bottom", {700, 800 - 150 + 8}, {700, 650}},
      {"both edges near the main window's corner", {505, 106}, {500, 100}},
  };
  for (const auto &c : cases) {
    FakeDesktop d;
    d.rects[kMain] = {100, 100, 500, 400};
    d.rects[kChild] = {600, 600, 800, 750};
    cMagneticWnd m(&d);
    ASSERT_TRUE(m.AddWindow(kMain));
    ASSERT_TRUE(m.AddWindow(kChild, kMain));
    const Rect placed = dragTo(m, d, kChild, c.to);
    EXPECT_EQ(QPoint(placed.left, placed.top), c.expected) << c.what;
    EXPECT_EQ(placed.width(), 200) << c.what;
  }
}

TEST(MagneticWnd, AMaximisedWindowCountsAsTheWholeWorkArea) {
  FakeDesktop d;
  d.rects[kMain] = {100, 100, 500, 400};
  d.rects[kChild] = {600, 500, 800, 600};
  d.maximized.insert(kMain);
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild, kMain);
  // 6 pixels from the work area's right edge (1000), far from the main window's 500.
  const Rect placed = dragTo(m, d, kChild, {794, 500});
  EXPECT_EQ(placed.right, 1000);
}

TEST(MagneticWnd, TouchingWindowsGlueAndTravelWithTheirParentInChains) {
  FakeDesktop d;
  d.rects[kMain] = {100, 100, 500, 400};
  d.rects[kChild] = {500, 150, 700, 300};   // left edge on the main window's right edge
  d.rects[kSecond] = {700, 150, 850, 300};  // touches the first child only
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild, kMain);
  m.AddWindow(kSecond, kMain);
  EXPECT_TRUE(m.isGlued(kChild));
  EXPECT_TRUE(m.isGlued(kSecond));
  EXPECT_FALSE(m.isGlued(kMain));

  dragTo(m, d, kMain, {200, 200});
  EXPECT_EQ(d.rects[kChild], (Rect{600, 250, 800, 400}));
  EXPECT_EQ(d.rects[kSecond], (Rect{800, 250, 950, 400}));
  EXPECT_EQ(d.moves.size(), 2);
}

TEST(MagneticWnd, ASharedCoordinateAcrossAGapIsNoTouch) {
  EXPECT_TRUE(cMagneticWnd::RectsTouch({0, 0, 100, 100}, {100, 50, 200, 150}));
  EXPECT_TRUE(cMagneticWnd::RectsTouch({0, 0, 100, 100}, {0, 100, 100, 200}));
  // Right edge 100 equals the other's right edge, but they are 300 pixels apart vertically.
  EXPECT_FALSE(cMagneticWnd::RectsTouch({0, 0, 100, 100}, {50, 400, 100, 500}));
  // Overlapping without a shared coordinate.
  EXPECT_FALSE(cMagneticWnd::RectsTouch({0, 0, 100, 100}, {10, 10, 90, 90}));

  FakeDesktop d;
  d.rects[kMain] = {100, 100, 500, 400};
  d.rects[kChild] = {500, 500, 700, 600};  // left equals the parent's right, but below it
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild, kMain);
  EXPECT_FALSE(m.isGlued(kChild));
}

// A window lying over another shares an edge coordinate with it more often
// than not: that is no touch, and dragging one leaves the other in place.
TEST(MagneticWnd, OverlappingWindowsAreNotGlued) {
  const struct {
    const char *what;
    Rect a, b;
    bool touch;
  } cases[] = {
      {"over it, both at the left edge", {0, 0, 300, 600}, {0, 200, 500, 500}, false},
      {"over it, same top", {0, 0, 300, 600}, {100, 0, 500, 300}, false},
      {"over it, its right edge on the other's right edge", {0, 0, 300, 600}, {200, 100, 300, 200}, false},
      {"one pixel into it along the edge", {0, 0, 300, 600}, {299, 100, 500, 200}, false},
      {"edge to edge", {0, 0, 300, 600}, {300, 100, 500, 200}, true},
      {"above it, edge to edge", {0, 0, 300, 600}, {0, 600, 300, 700}, true},
      {"corner to corner", {0, 0, 300, 600}, {300, 600, 400, 700}, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cMagneticWnd::RectsTouch(c.a, c.b), c.touch) << c.what;
    EXPECT_EQ(cMagneticWnd::RectsTouch(c.b, c.a), c.touch) << c.what;
  }

  // The buddy list at the left edge, the room window over it from the same edge.
  FakeDesktop d;
  d.rects[kMain] = {0, 0, 300, 600};
  d.rects[kChild] = {0, 200, 500, 500};
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild, kMain);
  EXPECT_FALSE(m.isGlued(kChild));
  dragTo(m, d, kMain, {200, 150});
  EXPECT_EQ(d.rects[kChild], (Rect{0, 200, 500, 500}));
  EXPECT_TRUE(d.moves.isEmpty());
}

// The work area is 1000 x 800. A window carrying glued windows stops where
// the first of the group meets an edge of the work area; one that carries
// none goes where the member drags it.
TEST(MagneticWnd, AGluedMoveKeepsEveryWindowInsideTheWorkArea) {
  const struct {
    const char *what;
    Rect main, child;
    QPoint to;
    Rect mainPlaced, childPlaced;
  } cases[] = {
      {"down and right: the child meets the right edge, the main window the bottom",
       {100, 100, 500, 400},
       {500, 150, 700, 300},
       {450, 550},
       {400, 500, 800, 800},
       {800, 550, 1000, 700}},
      {"up and left: the main window meets the top and the left edge",
       {100, 100, 500, 400},
       {500, 150, 700, 300},
       {-50, -80},
       {0, 0, 400, 300},
       {400, 50, 600, 200}},
      {"the child hangs below the main window and meets the bottom first",
       {100, 100, 500, 400},
       {100, 400, 500, 700},
       {100, 300},
       {100, 200, 500, 500},
       {100, 500, 500, 800}},
      {"within the work area: no limit",
       {100, 100, 500, 400},
       {500, 150, 700, 300},
       {250, 200},
       {250, 200, 650, 500},
       {650, 250, 850, 400}},
      {"a child already past the bottom may come back up",
       {100, 400, 500, 700},
       {100, 700, 500, 900},
       {100, 300},
       {100, 300, 500, 600},
       {100, 600, 500, 800}},
      {"but goes no further down",
       {100, 400, 500, 700},
       {100, 700, 500, 900},
       {100, 450},
       {100, 400, 500, 700},
       {100, 700, 500, 900}},
  };
  for (const auto &c : cases) {
    FakeDesktop d;
    d.rects[kMain] = c.main;
    d.rects[kChild] = c.child;
    cMagneticWnd m(&d);
    m.AddWindow(kMain);
    m.AddWindow(kChild, kMain);
    ASSERT_TRUE(m.isGlued(kChild)) << c.what;
    EXPECT_EQ(dragTo(m, d, kMain, c.to), c.mainPlaced) << c.what;
    EXPECT_EQ(d.rects[kChild], c.childPlaced) << c.what;
  }

  FakeDesktop d;
  d.rects[kMain] = {100, 100, 500, 400};
  d.rects[kChild] = {600, 150, 800, 300};  // apart: not glued
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild, kMain);
  EXPECT_EQ(dragTo(m, d, kMain, {700, 650}), (Rect{700, 650, 1100, 950}));
  EXPECT_EQ(d.rects[kChild], (Rect{600, 150, 800, 300}));
}

TEST(MagneticWnd, ResizingSnapsTheDraggedBorderAndLeavesGluedWindowsAlone) {
  FakeDesktop d;
  d.rects[kMain] = {100, 100, 500, 400};
  d.rects[kChild] = {500, 150, 700, 300};
  d.rects[kSecond] = {100, 600, 300, 700};
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild, kMain);
  m.AddWindow(kSecond);
  m.EnterSizeMove(kMain);
  // Bottom border dragged to 8 pixels above the second window's top.
  const Rect sized = m.OnSizing(kMain, {100, 100, 500, 592}, cMagneticWnd::Bottom);
  EXPECT_EQ(sized, (Rect{100, 100, 500, 600}));
  // Ten pixels away: left as proposed.
  EXPECT_EQ(m.OnSizing(kMain, {100, 100, 500, 590}, cMagneticWnd::Bottom), (Rect{100, 100, 500, 590}));
  EXPECT_TRUE(d.moves.isEmpty());
  EXPECT_EQ(d.rects[kChild], (Rect{500, 150, 700, 300}));
}

// Only the border the member drags may snap: a top-only or bottom-only drag
// next to another window's edge leaves the right border where it was.
TEST(MagneticWnd, OnlyTheDraggedBorderSnaps) {
  using E = cMagneticWnd::Edge;
  const Rect before{100, 100, 495, 400};
  const struct {
    Rect after;
    int edge;
  } cases[] = {
      {{100, 90, 495, 400}, E::Top},        {{100, 100, 495, 420}, E::Bottom},
      {{90, 100, 495, 400}, E::Left},       {{100, 100, 505, 400}, E::Right},
      {{90, 90, 495, 400}, E::TopLeft},     {{100, 90, 505, 400}, E::TopRight},
      {{90, 100, 495, 420}, E::BottomLeft}, {{100, 100, 505, 420}, E::BottomRight},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cMagneticWnd::DraggedEdge(before, c.after), c.edge) << c.after.left << "," << c.after.top;

  FakeDesktop d;
  d.rects[kMain] = before;
  d.rects[kChild] = {500, 150, 700, 300};  // its left edge 5 pixels right of the main window's right edge
  cMagneticWnd m(&d);
  m.AddWindow(kMain);
  m.AddWindow(kChild);
  m.EnterSizeMove(kMain);
  for (const Rect after : {Rect{100, 90, 495, 400}, Rect{100, 100, 495, 420}}) {
    const Rect sized = m.OnSizing(kMain, after, cMagneticWnd::DraggedEdge(before, after));
    EXPECT_EQ(sized.right, 495) << "top " << after.top << " bottom " << after.bottom;
  }
}

TEST(MagneticWnd, RegistrationRefusalsAndRemovingTheParent) {
  FakeDesktop d;
  d.rects[kMain] = {100, 100, 500, 400};
  d.rects[kChild] = {500, 150, 700, 300};
  cMagneticWnd m(&d);
  EXPECT_EQ(m.SnapWidth(), 10);
  EXPECT_TRUE(m.AddWindow(kMain));
  EXPECT_FALSE(m.AddWindow(kMain));
  EXPECT_FALSE(m.AddWindow(99));          // no window
  EXPECT_FALSE(m.AddWindow(kChild, 99));  // parent no window
  EXPECT_TRUE(m.AddWindow(kChild, kMain));
  EXPECT_FALSE(m.RemoveWindow(99));
  EXPECT_TRUE(m.isGlued(kChild));

  EXPECT_TRUE(m.RemoveWindow(kMain));
  EXPECT_EQ(m.count(), 1);
  EXPECT_EQ(m.parentOf(kChild), 0u);
  EXPECT_FALSE(m.isGlued(kChild));
}
