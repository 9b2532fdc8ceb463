/*
 * Drives the tray control over a fake notification area and checks which calls it makes there, in
 * what order and with which picture and tip. The fixture hands the fake to the control, keeps a
 * plain pointer to it, and turns each logged entry into a short text that the tests compare. Timer
 * ticks need a running event loop, so they arrive inside waitUntil and not between plain
 * statements; the exact call counts rest on that. Later tests cover the way back: activations and
 * mouse events on the fake become the control's signals.
 */
#include "traycontrol/windows/faketraybackend.h"
#include "traycontrol/windows/traylet.h"

#include "support/testhelpers.h"

#include <QMetaMethod>
#include <QPixmap>
#include <QTimer>
#include <QVariantMap>

#include <map>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each call makes a new pixmap with its own cache key, and that key is how the fixture tells
// pictures apart.
QIcon filledIcon(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

// Pads a text as the control reads it back: 63 characters in all, so "abc" is followed by a zero
// and 59 spaces.
QString nulAndSpaces(int spaces) {
  return QString(QChar(0)) + QString(spaces, QLatin1Char(' '));
}

// Records every call the control makes on the notification area as
// "op:picture" ("add:normal", "modify:anim", "delete:none" ...).
class TrayletTest : public ::testing::Test {
 protected:
  TrayletTest() {
    auto backend = std::make_unique<FakeTrayBackend>(true);
    // Taken before the move, because the control owns the backend from then on; the pointer is
    // good only while the control lives.
    fake = backend.get();
    traylet = std::make_unique<Traylet>(std::move(backend));
    QObject::connect(fake, &FakeTrayBackend::logged, [this](const QString &) {
      // The entry being logged is the last one by the time the signal comes.
      const FakeTrayBackend::Entry &e = fake->entries().last();
      // Indexed by the entry's operation value, so the words must stay in the order of that enum.
      static const char *const ops[] = {"add", "modify", "delete"};
      QString picture = QStringLiteral("other");
      // A key of zero means that no picture was given, as in a delete before the first show.
      if (e.iconKey == 0) picture = QStringLiteral("none");
      if (e.iconKey == normal.cacheKey()) picture = QStringLiteral("normal");
      if (e.iconKey == anim.cacheKey()) picture = QStringLiteral("anim");
      calls.append(QLatin1String(ops[int(e.op)]) + QLatin1Char(':') + picture);
      tips.append(e.shownTip);
    });
    traylet->setNormalPicture(normal);
    traylet->setAnimPicture(anim);
  }

  // The control deletes its icon as it goes, while the records still exist.
  ~TrayletTest() override { traylet.reset(); }

  // Looks the control's inner timer up by object name; under another name this gives null and the
  // tests that use it would crash.
  QTimer *timer1() const { return traylet->findChild<QTimer *>(QStringLiteral("Timer1")); }

  QIcon normal = filledIcon(Qt::blue);
  QIcon anim = filledIcon(Qt::red);
  FakeTrayBackend *fake = nullptr;
  std::unique_ptr<Traylet> traylet;
  // Gets one entry per call, as tips does, but the tests clear only this list, so the two line up
  // only until then.
  QStringList calls;
  QStringList tips;
};

TEST_F(TrayletTest, StartsWithNoIconAndTheDesignPictures) {
  // A control of its own, since the fixture's has already had its design pictures replaced.
  Traylet fresh(std::make_unique<FakeTrayBackend>(true));
  EXPECT_FALSE(fresh.iconAdded() || fresh.normalShown() || fresh.animShown() || fresh.addedByTimer());
  EXPECT_FALSE(fresh.NormalPicture().isNull());
  EXPECT_FALSE(fresh.AnimPicture().isNull());
  // The fixture's pictures are 16 by 16, so this size cannot come from them.
  EXPECT_EQ(fresh.NormalPicture().availableSizes().value(0), QSize(32, 32));
  // Before any text is set the tip is all zeros; an empty text that was set would read back with
  // spaces.
  EXPECT_EQ(fresh.IconText(), QString(63, QChar(0)));
  EXPECT_EQ(fresh.AnimDelay(), 0);
  EXPECT_FALSE(fresh.Animating());
}

// Each step runs one operation; the calls it must make and the flags after it.
struct Step {
  // Key into the test's table of operations; a name missing there makes at() throw.
  const char *operation;
  QStringList calls;
  // The two shown flags tell which picture was last used, not whether an icon is up: both keep
  // their values through a delete.
  bool iconAdded, normalShown, animShown;
};

TEST_F(TrayletTest, ShowAndDeleteWalkTheIconStates) {
  const std::map<std::string, std::function<void()>> operations = {
      {"normal", [&] { traylet->ShowNormalIcon(); }},
      {"anim", [&] { traylet->ShowAnimIcon(); }},
      {"delete", [&] { traylet->DeleteIcon(); }},
      {"tip", [&] { traylet->setIconText(QStringLiteral("t")); }},
  };
  // One continuous walk: each step starts from the state the step before left, so moving or
  // dropping one changes what the later ones expect. For example anim, delete, tip gives
  // modify:anim, delete:anim, add:anim, because the tip brings the icon back with the remembered
  // picture.
  const Step steps[] = {
      {"delete", {"delete:none"}, false, false, false},  // harmless before the first show
      {"tip", {}, false, false, false},                  // waits for the first show
      {"normal", {"add:normal"}, true, true, false},
      {"normal", {"modify:normal"}, true, true, false},
      {"anim", {"modify:anim"}, true, false, true},
      {"tip", {"modify:anim"}, true, false, true},
      {"delete", {"delete:anim"}, false, false, true},
      {"tip", {"add:anim"}, true, false, true},  // back with the picture last shown
      {"normal", {"modify:normal"}, true, true, false},
      {"delete", {"delete:normal"}, false, true, false},
      {"tip", {"add:normal"}, true, true, false},
      {"delete", {"delete:normal"}, false, true, false},
      {"anim", {"add:anim"}, true, false, true},
  };
  int index = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << index++ << " " << step.operation);
    // Only the calls of this step are compared, while the control's state carries over.
    calls.clear();
    operations.at(step.operation)();
    EXPECT_EQ(calls, step.calls);
    EXPECT_EQ(traylet->iconAdded(), step.iconAdded);
    EXPECT_EQ(traylet->normalShown(), step.normalShown);
    EXPECT_EQ(traylet->animShown(), step.animShown);
  }
}

TEST_F(TrayletTest, TipWaitsForTheFirstShowThenUpdatesTheIcon) {
  traylet->setIconText(QStringLiteral("abc"));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(traylet->IconText(), QStringLiteral("abc") + nulAndSpaces(59));
  traylet->ShowNormalIcon();
  // Of these 70 characters 63 fit, so the tip ends in "012" after the 60 x's.
  traylet->setIconText(QString(60, QLatin1Char('x')) + QStringLiteral("0123456789"));
  EXPECT_EQ(calls, QStringList({"add:normal", "modify:normal"}));
  EXPECT_EQ(tips, QStringList({"abc", QString(60, QLatin1Char('x')) + QStringLiteral("012")}));
  EXPECT_EQ(traylet->IconText(), QString(60, QLatin1Char('x')) + QStringLiteral("012"));
}

TEST_F(TrayletTest, PictureChangesWaitForTheNextShow) {
  traylet->ShowNormalIcon();
  const QIcon other = filledIcon(Qt::green);
  traylet->setNormalPicture(other);
  // The setter only stores the picture; the icon already up is left alone.
  EXPECT_EQ(calls, QStringList({"add:normal"}));
  traylet->ShowNormalIcon();
  // The recorder knows this picture only as "other", so the key itself is compared.
  EXPECT_EQ(fake->entries().last().iconKey, other.cacheKey());
}

TEST_F(TrayletTest, AnimatingOffOnANewControlAddsTheNormalPicture) {
  traylet->setAnimating(false);
  // Switching off shows the normal picture even though nothing was animating, and the icon does
  // not count as the timer's, so a later stop would not take it away.
  EXPECT_EQ(calls, QStringList({"add:normal"}));
  EXPECT_FALSE(traylet->addedByTimer());
}

TEST_F(TrayletTest, AnimationAlternatesFromTheNormalPictureAndTakesItsIconAway) {
  traylet->setAnimDelay(1);
  traylet->setAnimating(true);
  // Starting makes no call by itself; the first tick adds the icon.
  EXPECT_TRUE(calls.isEmpty());
  // Three calls are the add and one change to each picture; more may have come by now, and the
  // loop below checks those too.
  ASSERT_TRUE(waitUntil([&] { return calls.size() >= 3; }));
  EXPECT_TRUE(traylet->addedByTimer());
  EXPECT_EQ(calls.value(0), QStringLiteral("add:normal"));
  // Call 0 is the add with the normal picture, so odd calls show the other picture and even ones
  // the normal one.
  for (int i = 1; i < calls.size(); ++i)
    EXPECT_EQ(calls[i], i % 2 ? QStringLiteral("modify:anim") : QStringLiteral("modify:normal")) << i;

  calls.clear();
  traylet->setAnimating(false);
  EXPECT_EQ(calls.size(), 1);
  // The stop can fall on either picture, so only the operation is compared.
  EXPECT_TRUE(calls.value(0).startsWith(QStringLiteral("delete:")));
  EXPECT_FALSE(traylet->iconAdded());
  EXPECT_FALSE(traylet->addedByTimer());
  EXPECT_FALSE(timer1()->isActive());
}

TEST_F(TrayletTest, RestartingTheAnimationRemovesTheIconUntilTheNextTick) {
  traylet->setAnimDelay(1);
  traylet->setAnimating(true);
  ASSERT_TRUE(waitUntil([&] { return traylet->addedByTimer(); }));
  calls.clear();
  // A delay this long keeps the next tick from adding the icon again during the checks.
  traylet->setAnimDelay(60000);
  traylet->setAnimating(true);
  // Setting the delay and restarting make one call between them, the removal of the icon the timer
  // had added.
  EXPECT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls.value(0).startsWith(QStringLiteral("delete:")));
  EXPECT_FALSE(traylet->addedByTimer());
  EXPECT_TRUE(timer1()->isActive());
}

TEST_F(TrayletTest, HostShownIconStaysWhenAnimationStops) {
  traylet->ShowNormalIcon();
  traylet->setAnimDelay(1);
  traylet->setAnimating(true);
  // The first call is the host's own add, so the second proves that a tick has come.
  ASSERT_TRUE(waitUntil([&] { return calls.size() >= 2; }));
  EXPECT_FALSE(traylet->addedByTimer());
  calls.clear();
  traylet->setAnimating(false);
  // An icon the host had shown is not deleted but put back to the normal picture.
  EXPECT_EQ(calls, QStringList({"modify:normal"}));
  EXPECT_TRUE(traylet->iconAdded());
}

TEST_F(TrayletTest, ZeroDelayNeverTicks) {
  traylet->setAnimating(true);
  EXPECT_TRUE(traylet->Animating());
  // Animating is on, yet a delay of 0 keeps the timer stopped; a delay set later starts it without
  // another setAnimating.
  EXPECT_FALSE(timer1()->isActive());
  traylet->setAnimDelay(250);
  EXPECT_TRUE(timer1()->isActive());
  EXPECT_EQ(timer1()->interval(), 250);
  traylet->setAnimDelay(0);
  EXPECT_FALSE(timer1()->isActive());
  // No event loop ran while the timer was active, so even the 250 ms delay brought no tick.
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TrayletTest, DestroyingTheControlRemovesAShownIconOnly) {
  struct Case {
    // Puts the new control into the state it is destroyed in.
    std::function<void(Traylet &)> before;
    QStringList expected;
  };
  const Case cases[] = {
      {[](Traylet &t) { t.ShowNormalIcon(); }, {"delete"}},
      {[](Traylet &t) { t.ShowAnimIcon(); }, {"delete"}},
      {[](Traylet &t) {
         t.ShowNormalIcon();
         t.DeleteIcon();
       },
       {}},
      {[](Traylet &) {}, {}},
  };
  for (const Case &c : cases) {
    auto backend = std::make_unique<FakeTrayBackend>(true);
    QStringList atEnd;
    // Keeps the calls made by the preparation out of the list, so only those of the destructor
    // count.
    bool ending = false;
    // Connected before the backend moves into the control; the move hands over ownership and
    // leaves the object and its connections as they are.
    QObject::connect(backend.get(), &FakeTrayBackend::logged, [&](const QString &line) {
      // The first word of a logged line is its operation.
      if (ending) atEnd.append(line.section(QLatin1Char(' '), 0, 0));
    });
    auto control = std::make_unique<Traylet>(std::move(backend));
    c.before(*control);
    ending = true;
    control.reset();
    EXPECT_EQ(atEnd, c.expected);
  }
}

// Records the control's events by name, connected through the meta-object
// system as a host connects them.
class EventRecorder : public QObject {
  Q_OBJECT
 public:
  explicit EventRecorder(QObject *control) {
    const QMetaObject *meta = control->metaObject();
    // The slot is looked up by its signature text, so renaming record() means changing this string
    // too.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    // Starts at 0 and so includes inherited methods; the name test below leaves out signals such
    // as destroyed and PropertyChanged.
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod m = meta->method(i);
      if (m.methodType() == QMetaMethod::Signal && m.name().startsWith("Icon"))
        connect(control, m, this, slot);
    }
  }
  QStringList events;

 public Q_SLOTS:
  void record() {
    // One slot serves every signal, so the name comes from the sender's signal index, which is
    // valid only while a signal is calling this slot.
    events.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
  }
};

TEST_F(TrayletTest, ClicksBecomeTheirEvents) {
  struct Case {
    TrayActivation reason;
    QStringList events;
  };
  const Case cases[] = {
      {TrayActivation::Trigger, {"IconLeftDown", "IconLeftUp"}},
      {TrayActivation::DoubleClick, {"IconLeftDouble"}},
      {TrayActivation::Context, {"IconRightDown", "IconRightUp"}},
      {TrayActivation::MiddleClick, {}},
      {TrayActivation::Unknown, {}},
  };
  EventRecorder recorder(traylet.get());
  for (const Case &c : cases) {
    recorder.events.clear();
    fake->activate(int(c.reason));
    // The whole list is compared, so a reason without events must leave it empty and a click must
    // keep down before up.
    EXPECT_EQ(recorder.events, c.events) << int(c.reason);
  }
}

TEST_F(TrayletTest, EveryEventIdRaisesItsOwnEventAndOthersNone) {
  EventRecorder recorder(traylet.get());
  // Nine ids go in and seven events come out, so ids without an event have to pass silently.
  for (int id = 0; id <= 8; ++id) Q_EMIT fake->mouseEvent(id);
  EXPECT_EQ(recorder.events, QStringList({"IconMouseMove", "IconLeftDown", "IconLeftUp", "IconLeftDouble",
                                          "IconRightDown", "IconRightUp", "IconRightDouble"}));
}

TEST_F(TrayletTest, HostsDriveItByName) {
  QObject *control = traylet.get();
  ASSERT_TRUE(control->setProperty("IconText", QStringLiteral("abc")));
  // The other picture is given on purpose: "add:anim" below can only come from this property, not
  // from the one the fixture set.
  ASSERT_TRUE(control->setProperty("NormalPicture", QVariant::fromValue(anim)));
  // Fails if the method cannot be called by name, which an ordinary C++ call would not notice.
  ASSERT_TRUE(QMetaObject::invokeMethod(control, "ShowNormalIcon"));
  ASSERT_TRUE(QMetaObject::invokeMethod(control, "DeleteIcon"));
  EXPECT_EQ(calls, QStringList({"add:anim", "delete:anim"}));
  EXPECT_EQ(tips.value(0), QStringLiteral("abc"));
  EXPECT_EQ(control->property("IconText").toString(), QStringLiteral("abc") + nulAndSpaces(59));
  EXPECT_EQ(control->property("AnimDelay").toInt(), 0);
}

TEST_F(TrayletTest, EverySetterTellsItsSavedName) {
  QStringList changed;
  QObject::connect(traylet.get(), &Traylet::PropertyChanged,
                   [&](const QString &name) { changed.append(name); });
  // The fixture set this same picture already, and Animating below is already off: the signal
  // comes even when the value stays the same.
  traylet->setNormalPicture(normal);
  traylet->setAnimPicture(anim);
  traylet->setAnimDelay(5);
  traylet->setAnimating(false);
  traylet->setIconText(QStringLiteral("x"));
  EXPECT_EQ(changed, QStringList({"NormalPicture", "AnimPicture", "AnimDelay", "Animating", "IconText"}));
}

}  // namespace

#include "traylet_uitest.moc"
