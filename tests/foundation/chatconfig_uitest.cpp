/*
 * Drives the settings window the way a user does and checks what reaches the settings, the stored
 * values, the scheme files and other open windows. Each test builds a Rig, which sets up a
 * temporary home, the settings and the window, and answers the window's requests to reskin or fade
 * every window. Controls are found by object name, so renaming one breaks its tests. Dialogs do
 * not block the click that opens them: a test clicks, waits for the dialog to show, then answers
 * it. The helper window has its own signals table, hence the .moc include at the end.
 */
#include "foundation/windows/chatconfig.h"

#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/skinnable.h"
#include "foundation/windows/themecolor.h"
#include "foundation/windows/transparency.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Another open window that follows the theme.
class ThemedWindow : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ThemedWindow(ChatSettings *s) : m_settings(s) {}
  // Only records the colour, so a test can tell whether a reskin request got here. Until the first
  // call the colour is invalid and equals no real one.
  void DoSkin() override { back = ThemeColor(m_settings->colors.FrameColor); }
  QColor back;

 private:
  ChatSettings *m_settings;
};

// Everything one test needs, built fresh so that no setting carries over to the next. Tests add
// their own windows to the list of others, which does not own them.
struct Rig {
  Rig() {
    // Must exist before the window is built: the sound box for the first event then shows this
    // file, while an event whose file is missing shows "x-Disabled-x".
    home.writeFile(QStringLiteral("sounds/buddy_online.wav"), "RIFF");
    settings.LoadSettings();
    auto recorder = std::make_unique<RecordingSoundPlayer>();
    // The plain pointer is taken before the recorder is moved into EventSounds, which owns it from
    // then on. It is good for as long as the sounds object lives.
    player = recorder.get();
    sounds = std::make_unique<EventSounds>(&settings, std::move(recorder));
    config = std::make_unique<ChatConfig>(&settings, sounds.get());
    // What the window registry does with the settings window's requests;
    // the settings window is one of the program's windows too.
    others << config.get();
    // The cast goes sideways from QWidget to Skinnable, so a window that does not follow the theme
    // gives null and is passed over.
    QObject::connect(config.get(), &ChatConfig::allSkinsRequested, [this] {
      for (QWidget *w : others)
        if (auto *skinned = dynamic_cast<Skinnable *>(w)) skinned->DoSkin();
    });
    // Unlike a reskin, this reaches plain widgets too, with no cast needed.
    QObject::connect(config.get(), &ChatConfig::transparencyAllRequested, [this](bool on, int alpha) {
      for (QWidget *w : others) SetTransparency(w, on, alpha);
    });
  }
  // Removes dialogs a test left open, so that the next test does not find them by name. This runs
  // before the members are destroyed: a dialog that is a child of the settings window leaves its
  // parent here and is not deleted a second time with it.
  ~Rig() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog *>(w)) delete w;
  }
  // Null if no child has both this name and this type; only some callers check for it.
  template <typename T>
  T *find(const char *name) const {
    return config->findChild<T *>(QLatin1String(name));
  }
  // A disabled button ignores click(), so this has no effect on one, just as for a user.
  void click(const char *name) const { find<QAbstractButton>(name)->click(); }
  // Dialogs may appear some turns of the event loop after the click, so this keeps looking until a
  // visible top-level window has the name. Hidden ones are skipped, which matters when the same
  // question is asked twice in a test. Null if none shows up in time.
  template <typename T>
  T *dialog(const char *name) const {
    T *found = nullptr;
    waitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) found = qobject_cast<T *>(w);
      return found != nullptr;
    });
    return found;
  }

  // The order of the members counts. The home comes first, so that what follows finds its files
  // there, and destruction runs backwards: the window goes before the sounds and settings it
  // points to, and the home goes last.
  TempHome home;
  Session session;
  ChatSettings settings{&session, nullptr};
  RecordingSoundPlayer *player = nullptr;
  std::unique_ptr<EventSounds> sounds;
  std::unique_ptr<ChatConfig> config;
  // The other windows the program has open.
  QList<QWidget *> others;
};

}  // namespace

// The second click must bring the controls back, so a box that only ever enables or only ever
// disables them fails.
TEST(ChatConfig, EachBoxEnablesItsControls) {
  const struct {
    const char *box;
    std::vector<const char *> controls;
    // Whether the controls are enabled with fresh settings, before any click.
    bool initially;
  } cases[] = {
      {"Check3", {"Combo1", "Text1"}, false},
      {"Check10", {"List2"}, true},
      {"Check14", {"Text3", "Text4"}, false},
      {"Check12", {"Slider2"}, true},
  };
  for (const auto &c : cases) {
    Rig rig;
    auto *box = rig.find<QCheckBox>(c.box);
    ASSERT_NE(box, nullptr) << c.box;
    for (const char *name : c.controls) EXPECT_EQ(rig.find<QWidget>(name)->isEnabled(), c.initially) << name;
    box->click();
    const bool on = box->isChecked();
    for (const char *name : c.controls) EXPECT_EQ(rig.find<QWidget>(name)->isEnabled(), on) << name;
    box->click();
    for (const char *name : c.controls) EXPECT_EQ(rig.find<QWidget>(name)->isEnabled(), !on) << name;
  }
}

// Edits go straight into the settings and the session, so Cancel undoes nothing; it only leaves
// them unstored. Saving later therefore stores the edits made before Cancel as well.
TEST(ChatConfig, ControlsEditTheSettingsAtOnceAndCancelOnlyHides) {
  Rig rig;
  rig.config->ShowConfigPage(4);
  EXPECT_EQ(rig.config->currentPage(), 4);
  EXPECT_EQ(rig.find<QLabel>("lbltitle")->text(), QStringLiteral("Server"));
  // Counts from here on: Cancel, Save and the close box each hide the window once, three in all at
  // the end.
  QSignalSpy hidden(rig.config.get(), &ChatConfig::hidden);

  rig.find<QCheckBox>("Check9")->click();
  rig.find<QComboBox>("Combo2")->setEditText(QStringLiteral("chat.example"));
  rig.find<QSlider>("Slider1")->setValue(16);
  EXPECT_EQ(rig.settings.ignoremotd, 1);
  EXPECT_EQ(rig.settings.serverhost, QStringLiteral("chat.example"));
  // Some controls write to the session rather than the settings, so both are checked.
  EXPECT_EQ(rig.session.ScrollThreshold, 0);
  rig.find<QCheckBox>("Check11")->click();
  EXPECT_FALSE(rig.session.AutoReconnectFlag);

  rig.click("Command1");
  EXPECT_FALSE(rig.config->isVisible());
  EXPECT_EQ(hidden.count(), 1);
  EXPECT_EQ(rig.settings.ignoremotd, 1);
  // The fallback "0" makes this hold whether the key is absent or stored as 0; either way the edit
  // has not been stored.
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("ignoremotd"), QStringLiteral("0")),
            QStringLiteral("0"));

  rig.config->ShowConfigPage(0);
  rig.click("Command3");  // Save Settings
  EXPECT_FALSE(rig.config->isVisible());
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("ignoremotd")),
            QStringLiteral("1"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("serverhost")),
            QStringLiteral("chat.example"));

  rig.config->show();
  rig.config->close();  // the close box hides too
  EXPECT_FALSE(rig.config->isVisible());
  EXPECT_EQ(hidden.count(), 3);
}

TEST(ChatConfig, RestoreDefaultsAsksFirstAndOnlyYesChangesAnything) {
  Rig rig;
  rig.find<QCheckBox>("Check3")->click();
  // Set behind the window's back to a value that is not the default, so the reset must restore the
  // settings themselves and not just the controls.
  rig.settings.colors.color7 = 5;
  rig.click("Command2");
  rig.dialog<QMessageBox>("ResetQuestion")->button(QMessageBox::No)->click();
  EXPECT_EQ(rig.settings.useproxy, 1);
  EXPECT_EQ(rig.settings.colors.color7, 5);

  rig.click("Command2");
  rig.dialog<QMessageBox>("ResetQuestion")->button(QMessageBox::Yes)->click();
  EXPECT_EQ(rig.settings.useproxy, 0);
  EXPECT_EQ(rig.settings.colors.color7, 0x8080FF);
  // The controls must be filled again from the restored settings: the box loses its tick, what it
  // governs is disabled, and the port is back at 80.
  EXPECT_FALSE(rig.find<QWidget>("Combo1")->isEnabled());
  EXPECT_FALSE(rig.find<QCheckBox>("Check3")->isChecked());
  EXPECT_EQ(rig.find<QLineEdit>("Text1")->text(), QStringLiteral("80"));
}

TEST(ChatConfig, ChangingAColourAndTestingReskinsOpenWindows) {
  Rig rig;
  ThemedWindow other(&rig.settings);
  other.show();
  rig.others << &other;
  rig.config->ShowConfigPage(1);
  // A swatch is looked up as a plain widget without click(), so it gets a real mouse click.
  QTest::mouseClick(rig.find<QWidget>("Picture3"), Qt::LeftButton);
  auto *picker = rig.dialog<QColorDialog>("ColorPicker");
  ASSERT_NE(picker, nullptr);
  picker->setCurrentColor(QColor(10, 20, 30));
  picker->accept();
  // Colours are stored with red in the lowest byte and blue in the highest: QColor(10, 20, 30)
  // becomes 0x1E140A.
  EXPECT_EQ(rig.settings.colors.FrameColor, 30 << 16 | 20 << 8 | 10);
  // The picker changes only the swatches; open windows follow on "Test".
  EXPECT_NE(other.back, QColor(10, 20, 30));
  // Sends the reskin request, which the Rig passes to each window in its list. The settings window
  // is in that list too, which is why its own Picture2 is checked below.
  rig.click("Command13");
  EXPECT_EQ(other.back, QColor(10, 20, 30));
  EXPECT_EQ(rig.find<QWidget>("Picture2")->palette().color(QPalette::Window), QColor(10, 20, 30));
}

// Fresh settings give a bold nick without underline. Both boxes are clicked before looking, so the
// preview must follow each without losing the other.
TEST(ChatConfig, TheNickPreviewFollowsTheBoxesAndColours) {
  Rig rig;
  auto *theirNick = rig.find<QLabel>("Label15");
  EXPECT_TRUE(theirNick->font().bold());
  EXPECT_FALSE(theirNick->font().underline());
  rig.find<QCheckBox>("Check1")->click();
  rig.find<QCheckBox>("Check2")->click();
  EXPECT_FALSE(theirNick->font().bold());
  EXPECT_TRUE(theirNick->font().underline());
  EXPECT_EQ(rig.find<QLabel>("Label18")->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
}

TEST(ChatConfig, SchemesLoadByClickApplyByDoubleClickAndRefuseImproperFiles) {
  Rig rig;
  ColorScheme ocean;
  // Red is the lowest byte, so 0x804000 is red 0, green 0x40, blue 0x80, the QColor looked for at
  // the end.
  ocean.TitleBarColor = 0x804000;
  rig.home.writeFile(QStringLiteral("schemes/Ocean.tvq"), ocean.toBytes());
  // The literal is split because a hex escape takes every hex digit after it: written in one
  // piece, \x022 would be a single character.
  rig.home.writeFile(QStringLiteral("schemes/Bad.tvq"),
                     "1\x02"
                     "2\r\n");
  rig.config->ShowConfigPage(1);
  auto *list = rig.find<QListWidget>("File1");
  // The files were written after the window was built, so the list has to be read again before
  // they can show.
  QTest::mousePress(list->viewport(), Qt::RightButton);  // re-reads the folder
  ASSERT_EQ(list->count(), 2);

  list->setCurrentRow(0);  // Bad.tvq
  // Setting the row in code moves the selection but sends no click, so the signal is sent by hand.
  Q_EMIT list->itemClicked(list->currentItem());
  auto *box = rig.dialog<QMessageBox>("");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Improper Tavemo Scheme"));
  // A refused file must leave no colour half changed: the settings still equal a default scheme.
  EXPECT_EQ(rig.settings.colors, ColorScheme());
  box->accept();

  list->setCurrentRow(1);  // Ocean.tvq
  Q_EMIT list->itemClicked(list->currentItem());
  // One click loads the colours into the settings and takes the scheme's name from the file name
  // without its extension. The window itself is not repainted until the double click below.
  EXPECT_EQ(rig.settings.colors.TitleBarColor, 0x804000);
  EXPECT_EQ(rig.settings.scheme, QStringLiteral("Ocean"));
  EXPECT_EQ(rig.find<QLabel>("Label26")->text(), QStringLiteral("Ocean"));
  EXPECT_NE(rig.find<QWidget>("Picture4")->palette().color(QPalette::Window), QColor(0, 0x40, 0x80));
  Q_EMIT list->itemDoubleClicked(list->currentItem());
  EXPECT_EQ(rig.find<QWidget>("Picture4")->palette().color(QPalette::Window), QColor(0, 0x40, 0x80));
}

// Covers the three ways through saving: a new name, an existing name refused, and an existing name
// accepted.
TEST(ChatConfig, SavingASchemeAsksForANameAndBeforeOverwriting) {
  Rig rig;
  rig.config->ShowConfigPage(1);
  rig.click("Command12");
  auto *input = rig.dialog<QInputDialog>("SchemeNameInput");
  EXPECT_EQ(input->textValue(), QStringLiteral("Undefined"));
  input->setTextValue(QStringLiteral("Mine"));
  input->accept();
  EXPECT_EQ(rig.find<QListWidget>("File1")->count(), 1);  // listed at once, folder new
  EXPECT_EQ(rig.home.readFile(QStringLiteral("schemes/Mine.tvq")), ColorScheme().toBytes());

  // Makes the colours in memory differ from the saved file, so that the bytes on disk show whether
  // it was overwritten.
  rig.settings.colors.PanelColor = 1;
  rig.find<QListWidget>("File1")->setCurrentRow(0);
  rig.click("Command12");
  input = rig.dialog<QInputDialog>("SchemeNameInput");
  EXPECT_EQ(input->textValue(), QStringLiteral("Mine"));
  input->accept();
  auto *question = rig.dialog<QMessageBox>("OverwriteQuestion");
  question->button(QMessageBox::No)->click();
  // After No the name is asked for again, so this second input must be dismissed or the saving
  // would still be under way.
  rig.dialog<QInputDialog>("SchemeNameInput")->reject();  // asked again; an empty answer ends
  EXPECT_EQ(rig.home.readFile(QStringLiteral("schemes/Mine.tvq")), ColorScheme().toBytes());

  rig.click("Command12");
  rig.dialog<QInputDialog>("SchemeNameInput")->accept();
  rig.dialog<QMessageBox>("OverwriteQuestion")->button(QMessageBox::Yes)->click();
  EXPECT_EQ(rig.home.readFile(QStringLiteral("schemes/Mine.tvq")), rig.settings.colors.toBytes());
  // Overwriting must not list the same name twice.
  EXPECT_EQ(rig.find<QListWidget>("File1")->count(), 1);
}

TEST(ChatConfig, TheSoundsPageFollowsTheMasterSwitchAndPlaysThroughTheGates) {
  Rig rig;
  // Looks for all labels of this name and takes the first, which belongs to the first event, the
  // one edited through Sound0.
  auto *label = rig.config->findChildren<QLabel *>(QStringLiteral("Label2")).at(0);
  auto *box = rig.find<QComboBox>("Sound0");
  auto *play = rig.find<QAbstractButton>("Command9_0");
  EXPECT_EQ(box->currentText(), QStringLiteral("buddy_online.wav"));
  EXPECT_TRUE(label->isEnabled());
  EXPECT_EQ(rig.find<QComboBox>("Sound1")->currentText(), QStringLiteral("x-Disabled-x"));  // file missing
  play->click();
  // The recorder stands in for real playback, so the number of sounds played can be counted
  // without any audio.
  EXPECT_EQ(rig.player->played.size(), 1);

  // The master switch disables the box, the play button and the label together, and a second click
  // brings them back.
  rig.find<QCheckBox>("Check7")->click();
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(play->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  rig.find<QCheckBox>("Check7")->click();
  EXPECT_TRUE(label->isEnabled());

  box->setCurrentIndex(1);
  // Qt sends textActivated only for a choice made by the user, not for setCurrentIndex, so it is
  // sent by hand.
  Q_EMIT box->textActivated(QStringLiteral("x-Disabled-x"));
  EXPECT_EQ(rig.settings.sounds[0], QStringLiteral("x-Disabled-x"));
  EXPECT_FALSE(label->isEnabled());
  play->click();
  // Still 1: with its event set to "x-Disabled-x", the play button adds no sound.
  EXPECT_EQ(rig.player->played.size(), 1);
}

TEST(ChatConfig, AwayMessagesAreEditedSavedAndRemoved) {
  Rig rig;
  // Set before the page is shown, because the page is expected to open with the first message
  // already in its text box.
  rig.settings.AwayMessages = {{QStringLiteral("Lunch"), QStringLiteral("Out for lunch")},
                               {QStringLiteral("Game"), QStringLiteral("Playing")}};
  rig.config->ShowConfigPage(7);
  auto *text = rig.find<QPlainTextEdit>("Text2");
  auto *save = rig.find<QPushButton>("Command11");
  EXPECT_EQ(text->toPlainText(), QStringLiteral("Out for lunch"));
  EXPECT_FALSE(save->isEnabled());
  text->setFocus();
  // The cursor stands at the start of a freshly filled box, so the typed character lands before
  // the text: "!Out for lunch".
  QTest::keyClicks(text, "!");
  EXPECT_TRUE(save->isEnabled());
  save->click();
  EXPECT_EQ(rig.settings.AwayMessages.at(0).text, QStringLiteral("!Out for lunch"));
  EXPECT_FALSE(save->isEnabled());

  // One click removes one message, so two empty the list. With nothing left to edit, the text box
  // is cleared and disabled, and saving is disabled too.
  rig.click("Command4");
  rig.click("Command4");
  EXPECT_TRUE(rig.settings.AwayMessages.isEmpty());
  EXPECT_TRUE(text->toPlainText().isEmpty());
  EXPECT_FALSE(text->isEnabled());
  EXPECT_FALSE(save->isEnabled());
}

// The list starts with one command, so the first new one makes two. "/JOIN lobby" is refused
// because it equals "/join Lobby" but for case, and "join x" because it lacks the slash. The
// settings and the list shown must keep the same length.
TEST(ChatConfig, PerformCommandsAreAddedOnlyWhenNew) {
  Rig rig;
  rig.config->ShowConfigPage(6);
  const struct {
    const char *answer;
    int count;
  } steps[] = {{"/join Lobby", 2}, {"/JOIN lobby", 2}, {"join x", 2}, {"/away", 3}};
  for (const auto &s : steps) {
    rig.click("Command7");
    auto *input = rig.dialog<QInputDialog>("PerformInput");
    // The suggestion is the same each time, whatever was answered before.
    EXPECT_EQ(input->textValue(), QStringLiteral("/join Tavemo General Chat"));
    input->setTextValue(QLatin1String(s.answer));
    input->accept();
    EXPECT_EQ(rig.settings.PerformList.size(), s.count) << s.answer;
    EXPECT_EQ(rig.find<QListWidget>("List2")->count(), s.count) << s.answer;
  }
}

TEST(ChatConfig, TransparencyReachesEveryLoadedWindow) {
  Rig rig;
  // A plain widget that knows nothing of themes, to show that transparency does not depend on
  // Skinnable.
  QWidget other;
  other.show();
  rig.others << &other;
  rig.find<QSlider>("Slider2")->setValue(5);
  EXPECT_DOUBLE_EQ(other.windowOpacity(), 1.0);  // off: the slider changes nothing
  rig.find<QCheckBox>("Check12")->click();
  // The slider counts in tens of alpha: 5 is 50 of 255, about 0.196, and 25 is 250 of 255, about
  // 0.98. The tolerance allows for the opacity being held in coarser steps than a double.
  EXPECT_NEAR(other.windowOpacity(), 50 / 255.0, 0.01);
  // While the box is ticked, moving the slider reaches the windows at once, without another click.
  rig.find<QSlider>("Slider2")->setValue(25);
  EXPECT_NEAR(other.windowOpacity(), 250 / 255.0, 0.01);
  rig.find<QCheckBox>("Check12")->click();
  EXPECT_DOUBLE_EQ(other.windowOpacity(), 1.0);
}

#include "chatconfig_uitest.moc"
