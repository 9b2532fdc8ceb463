/*
 * Checks that AfterFirstPaint runs its step once, after the window's first paint or when the
 * window is hidden unpainted, and not at all once the context object is gone. Steps arrive through
 * the event loop, so the tests wait for them with waitUntil. To show that a step did not run, they
 * wait for a second step that must.
 */
#include "foundation/windows/firstpaint.h"

#include "support/testhelpers.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the paints a widget itself receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on; true would keep the widget from painting.
    return false;
  }
  int paints = 0;
};

}  // namespace

TEST(AfterFirstPaint, RunsOnceAfterTheFirstPaintAndNotInsideIt) {
  QWidget window;
  PaintCounter counter(&window);
  int runs = 0;
  int paintsAtRun = -1;
  AfterFirstPaint(&window, &window, [&] {
    ++runs;
    paintsAtRun = counter.paints;
  });
  window.show();
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
  EXPECT_GE(paintsAtRun, 1);
  // Forces a second paint, which must not run the step again.
  window.repaint();
  ASSERT_TRUE(waitUntil([&] { return counter.paints > paintsAtRun; }));
  EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, AWindowHiddenBeforeItsPaintRunsTheStep) {
  QWidget window;
  window.setUpdatesEnabled(false);  // shown, but never painted
  PaintCounter counter(&window);
  bool ran = false;
  AfterFirstPaint(&window, &window, [&] { ran = true; });
  window.show();
  QWidget other;
  bool otherRan = false;
  // The other window serves as a clock: once its step has run, the event loop has turned long
  // enough for a wrongly early step of the first window to show.
  AfterFirstPaint(&other, &other, [&] { otherRan = true; });
  other.show();
  ASSERT_TRUE(waitUntil([&] { return otherRan; }));
  EXPECT_FALSE(ran);
  window.hide();
  EXPECT_TRUE(waitUntil([&] { return ran; }));
  EXPECT_EQ(counter.paints, 0);
}

TEST(AfterFirstPaint, NothingRunsOnceTheContextIsGone) {
  QWidget window;
  QObject keeper;
  bool control = false;
  bool ranForGoneContext = false;
  auto context = std::make_unique<QObject>();
  AfterFirstPaint(&window, context.get(), [&] { ranForGoneContext = true; });
  // Same window but a living context: when this step has run, the one registered before it has had
  // its chance.
  AfterFirstPaint(&window, &keeper, [&] { control = true; });
  context.reset();
  window.show();
  ASSERT_TRUE(waitUntil([&] { return control; }));
  EXPECT_FALSE(ranForGoneContext);
}
