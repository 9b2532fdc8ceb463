/*
 * Checks when an event reaches the sound player and when it stays silent, and how the default
 * sound files are written. The tests of playing build a Rig, change its settings, files or rows,
 * call PlayEventSound and read the recorder's played list. A row remembers whether its file
 * existed when it was last evaluated, so the order of writing files, changing settings and
 * evaluating rows decides the outcome.
 */
#include "foundation/eventsounds.h"

#include "foundation/chatsettings.h"
#include "support/temphome.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Members are destroyed last to first, so sounds goes while the settings it points to still exist.
// The plain pointer player must not be used once sounds is reset.
struct Rig {
  Rig() {
    // Written before EventSounds is built, so that the rows find an existing file whenever they
    // are first read.
    home.writeFile(QStringLiteral("sounds/a.wav"), "RIFF");
    for (auto &s : settings.sounds) s = home.path(QStringLiteral("sounds/a.wav"));
    auto recorder = std::make_unique<RecordingSoundPlayer>();
    // Taken before the move below, which leaves recorder empty.
    player = recorder.get();
    sounds = std::make_unique<EventSounds>(&settings, std::move(recorder));
  }
  TempHome home;
  ChatSettings settings{nullptr, nullptr};
  RecordingSoundPlayer *player = nullptr;
  std::unique_ptr<EventSounds> sounds;
};

}  // namespace

// The title is what follows the last slash or backslash, so a path ending in one gives an empty
// title. A missing file gives x-Disabled-x whatever its path.
TEST(EventSounds, SoundTitles) {
  const struct {
    const char *path;
    bool exists;
    const char *title;
  } cases[] = {
      {"C:\\Tavemo\\sounds\\buddy_online.wav", true, "buddy_online.wav"},
      {"/home/a/sounds/ding.wav", true, "ding.wav"},
      {"ding.wav", true, "ding.wav"},
      {"C:\\folder\\", true, ""},
      {"/home/a/sounds/ding.wav", false, "x-Disabled-x"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(EventSounds::GetSoundTitle(QLatin1String(c.path), c.exists), QLatin1String(c.title)) << c.path;
}

TEST(EventSounds, EachGateSilencesTheEvent) {
  const struct {
    const char *what;
    std::function<void(Rig &)> arrange;
    bool plays;
  } cases[] = {
      {"all open", [](Rig &) {}, true},
      {"master switch off", [](Rig &r) { r.settings.setCheck(&ChatSettings::Play, 0); }, false},
      {"master switch greyed", [](Rig &r) { r.settings.setCheck(&ChatSettings::Play, 2); }, false},
      {"row disabled from its list", [](Rig &r) { r.sounds->disableRow(3); }, false},
      {"tag x-Disabled-x", [](Rig &r) { r.settings.sounds[3] = QStringLiteral("x-Disabled-x"); }, false},
      {"file missing when the row was read",
       [](Rig &r) {
         r.settings.sounds[3] = r.home.path(QStringLiteral("sounds/none.wav"));
         r.sounds->loadRows();
       },
       false},
      {"choosing a file cancelled", [](Rig &r) { r.sounds->chooseFile(3, QString()); }, false},
  };
  for (const auto &c : cases) {
    // A fresh Rig for each case keeps one closed gate from silencing the next; "all open" shows
    // that an untouched Rig does play.
    Rig rig;
    c.arrange(rig);
    rig.sounds->PlayEventSound(3);
    EXPECT_EQ(rig.player->played.size(), c.plays ? 1 : 0) << c.what;
  }
}

TEST(EventSounds, ARowStaysSilentUntilItIsEvaluatedAgain) {
  Rig rig;
  const QString late = rig.home.path(QStringLiteral("sounds/late.wav"));
  rig.settings.sounds[5] = late;
  // Switching off and on evaluates the rows again. Without it row 5 would still count as enabled
  // from a.wav, and the silence below would not come about.
  rig.settings.setCheck(&ChatSettings::Play, 0);
  rig.settings.setCheck(&ChatSettings::Play, 1);  // the file is still missing here
  rig.home.writeFile(QStringLiteral("sounds/late.wav"), "RIFF");
  rig.sounds->PlayEventSound(5);
  EXPECT_TRUE(rig.player->played.isEmpty());

  rig.sounds->chooseFile(5, late);
  EXPECT_EQ(rig.sounds->title(5), QStringLiteral("late.wav"));
  rig.sounds->PlayEventSound(5);
  EXPECT_EQ(rig.player->played, QStringList{late});
}

TEST(EventSounds, TheMasterSwitchDrivesTheMenuMarkAndTheRowControls) {
  Rig rig;
  QSignalSpy mark(rig.sounds.get(), &EventSounds::playSoundsMarkChanged);
  rig.settings.setCheck(&ChatSettings::Play, 0);
  EXPECT_FALSE(rig.sounds->rowControlsEnabled());
  EXPECT_FALSE(rig.sounds->rowEnabled(0));
  rig.settings.setCheck(&ChatSettings::Play, 1);
  EXPECT_TRUE(rig.sounds->rowControlsEnabled());
  EXPECT_TRUE(rig.sounds->rowEnabled(0));
  // Stops the test here if a signal is missing, since at(0) and at(1) below need both entries.
  ASSERT_EQ(mark.count(), 2);
  EXPECT_FALSE(mark.at(0).at(0).toBool());
  EXPECT_TRUE(mark.at(1).at(0).toBool());
}

TEST(EventSounds, DefaultSoundsAreWrittenOnceAndNeverOverwritten) {
  TempHome home;
  // This is one of the default names: the count below stays at kSoundCount + 1 although the file
  // was there before.
  home.writeFile(QStringLiteral("sounds/them_deal.wav"), "mine");
  EXPECT_TRUE(WriteDefaultSounds().isEmpty());
  const QStringList files = QDir(home.path(QStringLiteral("sounds"))).entryList(QDir::Files);
  EXPECT_EQ(files.size(), ChatSettings::kSoundCount + 1);  // and the fallback sound
  EXPECT_TRUE(files.contains(QStringLiteral("default.wav")));
  EXPECT_EQ(home.readFile(QStringLiteral("sounds/them_deal.wav")), QByteArray("mine"));
  EXPECT_TRUE(home.readFile(QStringLiteral("sounds/buddy_online.wav")).startsWith("RIFF"));
}

TEST(EventSounds, TheProgramWideEntryPlaysThroughTheCurrentSounds) {
  Rig rig;
  PlayEventSound(1);
  EXPECT_TRUE(rig.player->played.isEmpty());
  EventSounds::setCurrent(rig.sounds.get());
  PlayEventSound(1);
  PlayEventSound(15);  // no such event
  EXPECT_EQ(rig.player->played.size(), 1);
  // Destroying the current EventSounds also clears current(). The played list has to be read
  // before this.
  rig.sounds.reset();
  EXPECT_EQ(EventSounds::current(), nullptr);
}
