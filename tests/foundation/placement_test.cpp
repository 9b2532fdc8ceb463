/*
 * Checks the arithmetic that stores and restores window positions and keeps windows on the screen.
 * The restore and save tests count in twips, 15 to the pixel, with a Geometry of left, top, width
 * and height; the fitInto and besideFrame tests use QRect and pixels.
 */
#include "foundation/placement.h"
#include "foundation/magneticwnd.h"

#include <gtest/gtest.h>

using Placement::Geometry;

namespace {

// A 1024 x 768 pixel screen.
const Placement::Screen kScreen{1024 * 15, 768 * 15};
// Differs in each measure from the values stored in the restore cases, so a result shows which of
// the two a measure came from.
const Geometry kCurrent{1500, 1200, 6000, 4500};

}  // namespace

TEST(Placement, RestoreAppliesEachMeasureOnlyWithinTheScreen) {
  const struct {
    const char *what;
    // Stored lists top, left, height, width, unlike Geometry: {3000, 4500, 5000, 7000} comes back
    // as {4500, 3000, 7000, 5000}. An empty member means that nothing is stored for that measure,
    // and the current one stays.
    Placement::Stored stored;
    bool positionOnly;
    Geometry expected;
  } cases[] = {
      {"nothing stored", {}, false, kCurrent},
      {"all stored", {3000, 4500, 5000, 7000}, false, {4500, 3000, 7000, 5000}},
      {"position only keeps the size", {3000, 4500, 5000, 7000}, true, {4500, 3000, 6000, 4500}},
      {"height equal to the screen is not applied", {{}, {}, 11520, {}}, false, kCurrent},
      {"top equal to the screen height is applied", {11520, {}, {}, {}}, false, {1500, 11520, 6000, 4500}},
      {"left equal to the screen width is applied", {{}, 15360, {}, {}}, false, {15360, 1200, 6000, 4500}},
      {"negative edges are ignored", {-15, -30, {}, {}}, false, kCurrent},
      {"zero sizes are ignored", {{}, {}, 0, 0}, false, kCurrent},
      {"a width wider than the screen is ignored", {{}, {}, {}, 16000}, false, kCurrent},
  };
  // Each measure is judged alone, so a refused one does not hold back the others. An edge may
  // equal the screen's size, 11520 or 15360, but a height of 11520 is refused.
  for (const auto &c : cases)
    EXPECT_EQ(Placement::restore(kCurrent, c.stored, kScreen, c.positionOnly), c.expected) << c.what;
}

TEST(Placement, LeftEdgesBeyondSixteenBitsDoNotOverflow) {
  // This screen is 57600 twips wide, so a left edge of 40000 lies on it, though it is past 32767,
  // the largest signed 16-bit value.
  const Placement::Screen wide{3840 * 15, 2160 * 15};
  const Geometry placed = Placement::restore(kCurrent, {{}, 40000, {}, {}}, wide, true);
  EXPECT_EQ(placed.left, 40000);
  const auto saved = Placement::save(true, 0, {40000, 300, 6000, 4500}, wide);
  ASSERT_TRUE(saved.left.has_value());
  EXPECT_EQ(*saved.left, 40000);
}

TEST(Placement, StoredTextsThatAreNoNumbersCountAsMissing) {
  EXPECT_FALSE(Placement::number(QStringLiteral("abc")).has_value());
  EXPECT_FALSE(Placement::number(QStringLiteral("")).has_value());
  // Well formed, but far beyond any usable measure: the size of the number counts as well as its
  // form.
  EXPECT_FALSE(Placement::number(QStringLiteral("1e40")).has_value());
  EXPECT_EQ(Placement::number(QStringLiteral("4500")), 4500.0);
  EXPECT_EQ(Placement::number(QStringLiteral(" 12.5 ")), 12.5);
}

TEST(Placement, SaveStoresOnlyTheEdgesWithinItsBounds) {
  // A left edge is stored when it is above 0 and more than 2000 twips from the right border: 15360
  // - 2000 = 13360 is left out, 13359 is kept. A top edge has to be above 0 and below 11520. One
  // edge out of bounds leaves the other stored.
  const struct {
    const char *what;
    bool visible;
    Geometry at;
    std::optional<qint64> top, left;
  } cases[] = {
      {"inside", true, {1500, 1200, 6000, 4500}, 1200, 1500},
      {"top 0 and left 0 are not stored", true, {0, 0, 6000, 4500}, {}, {}},
      {"left 1500 twips from the right border", true, {15360 - 1500, 1200, 6000, 4500}, 1200, {}},
      {"left exactly 2000 from the right border", true, {15360 - 2000, 1200, 6000, 4500}, 1200, {}},
      {"left 2001 from the right border", true, {15360 - 2001, 1200, 6000, 4500}, 1200, 15360 - 2001},
      {"top at the screen height", true, {1500, 11520, 6000, 4500}, {}, 1500},
  };
  for (const auto &c : cases) {
    const auto out = Placement::save(c.visible, 2, c.at, kScreen);
    EXPECT_EQ(out.windowState, 2) << c.what;
    EXPECT_EQ(out.top, c.top) << c.what;
    EXPECT_EQ(out.left, c.left) << c.what;
    EXPECT_EQ(out.width, c.at.width) << c.what;
    EXPECT_EQ(out.height, c.at.height) << c.what;
  }
  // For a hidden window the state passed in, 0, is replaced by 1, and no measure is stored.
  const auto hidden = Placement::save(false, 0, kCurrent, kScreen);
  EXPECT_EQ(hidden.windowState, 1);
  EXPECT_FALSE(hidden.top || hidden.left || hidden.width || hidden.height);
}

TEST(Placement, AFrameIsMovedWhollyInsideTheScreenArea) {
  const QRect area(0, 0, 1280, 1000);
  // A frame 727 high at 287 would end at 1014, so it goes up by 14 to 273. For the frame 1200
  // high, fitting the bottom would put the top at -200; the top edge wins and it lands at 0.
  const struct {
    const char *what;
    QRect frame;
    QPoint expected;
  } cases[] = {
      {"inside stays", {100, 200, 300, 400}, {100, 200}},
      {"past the bottom goes up", {100, 287, 500, 727}, {100, 273}},
      {"past the right goes left", {1200, 10, 300, 200}, {980, 10}},
      {"above and left of it comes in", {-50, -20, 300, 200}, {0, 0}},
      {"taller than the area keeps to its top", {10, 500, 300, 1200}, {10, 0}},
      {"exactly as large fits", {5, 5, 1280, 1000}, {0, 0}},
  };
  for (const auto &c : cases) {
    const QRect out = Placement::fitInto(c.frame, area);
    EXPECT_EQ(out.topLeft(), c.expected) << c.what;
    EXPECT_EQ(out.size(), c.frame.size()) << c.what;
  }
  // This area starts at x 1280, so the limits have to count from the area's own corner and not
  // from 0.
  EXPECT_EQ(Placement::fitInto({2000, 50, 200, 100}, QRect(1280, 0, 1024, 768)).topLeft(), QPoint(2000, 50))
      << "a second screen's area";
}

// A window opens beside its parent where the snapping glues the two: edge
// to edge, tops level, both inside the area; the parent moves over only
// when neither of its sides has room.
TEST(Placement, AWindowOpensBesideItsParentWhereTheSnappingGluesThem) {
  const QRect area(0, 0, 1280, 1000);
  const QSize room(682, 505);
  // A parent at 509 has 509 pixels free on each side, too few for 682. The right side wins the
  // tie: the window goes to 1280 - 682 = 598 and the parent to 598 - 262 = 336. At 600 the left
  // side has more room, 600 against 418, so the window goes to 0 and the parent to 682.
  const struct {
    const char *what;
    QRect parent;
    QPoint window, parentAfter;
  } cases[] = {
      {"room on the right", {0, 100, 262, 505}, {262, 100}, {0, 100}},
      {"no room on the right: on the left", {1018, 100, 262, 505}, {336, 100}, {1018, 100}},
      {"room on neither side: the parent moves to the right one",
       {509, 259, 262, 505},
       {598, 259},
       {336, 259}},
      {"more room on the left: the parent moves to it", {600, 259, 262, 505}, {0, 259}, {682, 259}},
      {"near the bottom: level as far as the area lets", {0, 600, 262, 300}, {262, 495}, {0, 600}},
  };
  const auto toRect = [](const QRect &r) {
    // Adds x and width because QRect::right() is one less than that sum; this way two frames side
    // by side share the same edge value.
    return cMagneticWnd::Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  };
  for (const auto &c : cases) {
    const Placement::Beside out = Placement::besideFrame(c.parent, room, area);
    EXPECT_EQ(out.window, QRect(c.window, room)) << c.what;
    EXPECT_EQ(out.parent, QRect(c.parentAfter, c.parent.size())) << c.what;
    EXPECT_TRUE(cMagneticWnd::RectsTouch(toRect(out.parent), toRect(out.window))) << c.what;
  }
  // An area narrower than both: the window keeps inside it, over the parent.
  const Placement::Beside narrow = Placement::besideFrame({100, 0, 262, 505}, room, QRect(0, 0, 800, 600));
  // Both need 944 pixels and the area has 800. The window ends at the right border, 800 - 682 =
  // 118, and the parent stays where it was.
  EXPECT_EQ(narrow.window, QRect(QPoint(118, 0), room));
  EXPECT_EQ(narrow.parent, QRect(100, 0, 262, 505));
}
