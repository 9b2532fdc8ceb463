/*
 * Checks how a Traylet saves its properties to a host's bag and loads them back. Each test builds
 * a control over a fake backend, passes a MemoryBag to WriteProperties or ReadProperties, then
 * compares the names the bag recorded, the control's getters or the fake's tray entries. Loading
 * is expected to leave the tray empty, so the tip shown there is checked only after
 * ShowNormalIcon.
 */
#include "traycontrol/windows/faketraybackend.h"
#include "traycontrol/windows/traylet.h"

#include <QPixmap>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A host's bag: keys kept in lower case and matched without regard to case,
// writes recorded in order.
class MemoryBag : public QObject {
  Q_OBJECT
 public:
  // Q_INVOKABLE puts the method in the meta-object, so code holding a plain QObject can call it by
  // name. The name is recorded as asked, before lowering, so reads can be compared with kOrder.
  Q_INVOKABLE QVariant ReadProperty(const QString &name, const QVariant &defaultValue) {
    reads.append(name);
    return values.value(name.toLower(), defaultValue);
  }
  Q_INVOKABLE void WriteProperty(const QString &name, const QVariant &value) {
    writes.append(name);
    values.insert(name.toLower(), value);
  }
  QVariantMap values;
  QStringList reads;
  QStringList writes;
};

QIcon filledIcon(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

std::unique_ptr<Traylet> newControl(FakeTrayBackend **fake = nullptr) {
  auto backend = std::make_unique<FakeTrayBackend>(true);
  // The raw pointer has to be taken before the move below empties backend. It owns nothing, so use
  // it only while the control lives.
  if (fake) *fake = backend.get();
  return std::make_unique<Traylet>(std::move(backend));
}

// QStringList compares element by element, so a changed order fails as surely as a missing name.
const QStringList kOrder = {"NormalPicture", "AnimPicture", "AnimDelay", "Animating", "IconText"};

TEST(TrayletProperties, WritesInOrderAndSkipsDefaults) {
  struct Case {
    const char *name;
    std::function<void(Traylet &)> setUp;
    QStringList written;
  };
  const Case cases[] = {
      {"everything",
       [](Traylet &t) {
         t.setAnimDelay(500);
         t.setAnimating(true);
         t.setIconText(QStringLiteral("abc"));
       },
       kOrder},
      {"noPictures",
       [](Traylet &t) {
         t.setNormalPicture(QIcon());
         t.setAnimPicture(QIcon());
       },
       {"IconText"}},
      // A tip of no text still reads back as a zero and spaces, so it is kept.
      {"designState", [](Traylet &) {}, {"NormalPicture", "AnimPicture", "IconText"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto control = newControl();
    c.setUp(*control);
    MemoryBag bag;
    control->WriteProperties(&bag);
    EXPECT_EQ(bag.writes, c.written);
  }
}

TEST(TrayletProperties, SavedTipReloadsTheSame) {
  auto saved = newControl();
  saved->setIconText(QStringLiteral("abc"));
  MemoryBag bag;
  saved->WriteProperties(&bag);
  // The stored tip is 63 characters: 3 of text, the zero, 59 spaces.
  const QString stored = QStringLiteral("abc") + QChar(0) + QString(59, QLatin1Char(' '));
  EXPECT_EQ(bag.values.value(QStringLiteral("icontext")).toString(), stored);

  FakeTrayBackend *fake = nullptr;
  auto loaded = newControl(&fake);
  loaded->ReadProperties(&bag);
  EXPECT_EQ(bag.reads, kOrder);
  EXPECT_EQ(loaded->IconText(), stored);
  EXPECT_TRUE(fake->entries().isEmpty());
  loaded->ShowNormalIcon();
  // The shown tip ends at the zero, while IconText keeps the padding.
  EXPECT_EQ(fake->entries().last().shownTip, QStringLiteral("abc"));
}

TEST(TrayletProperties, MissingKeysLoadTheirDefaults) {
  auto control = newControl();
  // Values other than the defaults go in first, so the load has to overwrite them to pass.
  control->setAnimDelay(40);
  control->setIconText(QStringLiteral("old"));
  MemoryBag empty;
  control->ReadProperties(&empty);
  EXPECT_TRUE(control->NormalPicture().isNull());
  EXPECT_TRUE(control->AnimPicture().isNull());
  EXPECT_EQ(control->AnimDelay(), 0);
  EXPECT_FALSE(control->Animating());
  EXPECT_EQ(control->IconText(), QString(QChar(0)) + QString(62, QLatin1Char(' ')));
}

TEST(TrayletProperties, LoadingAnAnimatingLayoutShowsNothingUntilTheFirstTick) {
  MemoryBag bag;
  // Filled directly, without WriteProperty, so the keys must already be lower case for
  // ReadProperty to find them.
  bag.values = {
      {"animdelay", 500}, {"animating", true}, {"normalpicture", QVariant::fromValue(filledIcon(Qt::blue))}};
  FakeTrayBackend *fake = nullptr;
  auto control = newControl(&fake);
  control->ReadProperties(&bag);
  EXPECT_TRUE(fake->entries().isEmpty());
  EXPECT_FALSE(control->iconAdded());
  EXPECT_TRUE(control->Animating());
  auto *timer = control->findChild<QTimer *>(QStringLiteral("Timer1"));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);
  // Nothing in this test body runs the event loop, so the 500 ms timer gets no chance to tick.
  EXPECT_EQ(fake->entries().size(), 0);
}

TEST(TrayletProperties, HostLayoutKeysInLowerCaseAreFound) {
  MemoryBag bag;
  // 21 characters of text, the zero and 41 spaces again make 63.
  const QString tip = QStringLiteral("Tavemo Chat Service..") + QChar(0) + QString(41, QLatin1Char(' '));
  bag.values = {{"icontext", tip}, {"animpicture", QVariant::fromValue(filledIcon(Qt::red))}};
  auto control = newControl();
  control->ReadProperties(&bag);
  EXPECT_EQ(control->IconText(), tip);
  EXPECT_FALSE(control->AnimPicture().isNull());
  EXPECT_TRUE(control->NormalPicture().isNull());
}

}  // namespace

#include "trayletproperties_uitest.moc"
