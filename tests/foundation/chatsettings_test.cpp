/*
 * Checks that chat settings survive the trip between memory and disk, and that values which cannot
 * be used give way to defaults. A test builds a TempHome first, seeds it with stored keys or
 * files, and only then creates a ChatSettings and loads or saves. Results are read from the
 * object's fields, from the Session it fills, from its signals through spies, and from the files
 * left in the home. The settings file, the list files and the scheme files are covered, as is the
 * desktop entry that starts the program at login. TempHome is declared before the objects that use
 * it, so it is destroyed after them.
 */
#include "foundation/chatsettings.h"

#include "foundation/autostart.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "support/temphome.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kGeneral = QStringLiteral("General");

// Opens the settings file through its own QSettings instead of SettingsStore, so the check does
// not lean on the code under test. Keys come back with their section in front, as in
// General/color5.
QStringList storedKeys(const TempHome &home) {
  QSettings ini(home.path(QStringLiteral("settings.ini")), QSettings::IniFormat);
  return ini.allKeys();
}

// The section is looked up with sectionOf, so a seeded key lands where ChatSettings expects it:
// sound_8 and Play go under Sounds, color5 under General.
void store(const char *key, const QString &value) {
  SettingsStore::write(ChatSettings::sectionOf(QLatin1String(key)), QLatin1String(key), value);
}

// The keys listed, and the fifteen sound keys every writer stores.
QStringList withSounds(std::initializer_list<const char *> keys) {
  // The sounds run from sound_0 to sound_14 and follow the listed keys, so the result is not in
  // sorted order. Callers sort both sides before comparing.
  QStringList out;
  for (const char *k : keys) out << QLatin1String(k);
  for (int i = 0; i < 15; ++i) out << QStringLiteral("Sounds/sound_%1").arg(i);
  return out;
}

}  // namespace

TEST(ChatSettings, FirstRunLoadsTheDefaultsWithoutRunningAChangeHandler) {
  TempHome home;
  Session session;
  ChatSettings settings(&session, nullptr);
  // The spies must exist before LoadSettings runs, because a QSignalSpy records only what is
  // emitted after it is attached.
  QSignalSpy changes(&settings, &ChatSettings::checkChanged);
  QSignalSpy menus(&settings, &ChatSettings::menuSettingsLoaded);
  QSignalSpy theme(&settings, &ChatSettings::themeApplyRequested);
  QSignalSpy preview(&settings, &ChatSettings::previewUpdateRequested);
  settings.LoadSettings();

  EXPECT_EQ(changes.count(), 0);
  ASSERT_EQ(menus.count(), 1);
  EXPECT_EQ(menus.at(0), (QVariantList{true, true}));
  EXPECT_EQ(theme.count(), 0);
  EXPECT_EQ(preview.count(), 1);
  EXPECT_EQ(settings.colors, ColorScheme());
  EXPECT_EQ(settings.colors.color7, 0x80);
  EXPECT_EQ(settings.Translevel, 20);
  EXPECT_EQ(settings.AutoScroll, 3);
  // The threshold moves against AutoScroll: the default 3 gives 13 here, and 16 gives 0 in the
  // next test, so each pair adds up to 16.
  EXPECT_EQ(session.ScrollThreshold, 13);
  EXPECT_TRUE(session.AutoReconnectFlag);
  EXPECT_FALSE(session.AutoLoginPending);
  EXPECT_TRUE(session.MyNick.isEmpty());
  EXPECT_EQ(settings.serverhost, QStringLiteral("{default server #1}"));
  EXPECT_EQ(settings.serverHosts.size(), 4);
  EXPECT_EQ(settings.sounds[0], home.path(QStringLiteral("sounds/buddy_online.wav")));
  EXPECT_EQ(settings.sounds[14], home.path(QStringLiteral("sounds/them_chat.wav")));
  EXPECT_EQ(settings.PerformList, QStringList{QStringLiteral("/join tavemo general chat")});
  EXPECT_TRUE(settings.titleText.startsWith(QStringLiteral("Tavemo Chat Settings: (")));
}

TEST(ChatSettings, StoredValuesLoadAndChangedBoxesRunTheirHandlers) {
  TempHome home;
  store("autologin", QStringLiteral("1"));
  store("autoreconnect", QStringLiteral("0"));
  store("AutoScroll", QStringLiteral("16"));
  store("color5", QStringLiteral("255"));
  // Off is stored as 0 for some keys and as False for others, and both spellings must load as off.
  store("Play", QStringLiteral("0"));
  store("ShowTools", QStringLiteral("False"));
  store("ShowAds", QStringLiteral("0"));
  store("serverhost", QStringLiteral("{DEFAULT SERVER #1}"));
  store("proxyhost", QStringLiteral("proxy.example"));
  store("sound_8", QStringLiteral("x-Disabled-x"));
  // The nick is stored under a key made by folderKey, not under its plain name, so it is written
  // directly instead of through store().
  SettingsStore::write(kGeneral, SettingsStore::folderKey(QStringLiteral("nick")), QStringLiteral("Alice"));
  Session session;
  ChatSettings settings(&session, nullptr);
  QSignalSpy changes(&settings, &ChatSettings::checkChanged);
  QSignalSpy menus(&settings, &ChatSettings::menuSettingsLoaded);
  QSignalSpy sounds(&settings, &ChatSettings::playSoundsMarkChanged);
  settings.LoadSettings();

  EXPECT_TRUE(session.AutoLoginPending);
  EXPECT_FALSE(session.AutoReconnectFlag);
  EXPECT_EQ(session.ScrollThreshold, 0);
  EXPECT_EQ(session.MyNick, QStringLiteral("Alice"));
  EXPECT_EQ(settings.colors.color5, 255);
  EXPECT_EQ(menus.at(0), (QVariantList{false, false}));
  EXPECT_EQ(sounds.at(0), QVariantList{false});
  EXPECT_EQ(settings.sounds[8], QStringLiteral("x-Disabled-x"));
  // Differs from a listed placeholder only in case: listed as one more item.
  EXPECT_EQ(settings.serverHosts.size(), 5);
  EXPECT_EQ(settings.serverhost, QStringLiteral("{DEFAULT SERVER #1}"));
  EXPECT_EQ(settings.proxyHosts, QStringList{QStringLiteral("proxy.example")});
  // The comparison is strict on order and content. The handlers run in the loader's own order,
  // with Play before autoreconnect although it was stored after it, and boxes left at their
  // defaults must not appear.
  QStringList changed;
  for (const auto &args : changes) changed << args.at(0).toString();
  EXPECT_EQ(changed, (QStringList{"autologin", "Play", "autoreconnect"}));
}

TEST(ChatSettings, StoredValuesThatDoNotConvertFallBackToTheirDefaults) {
  struct Case {
    const char *key;
    const char *stored;
  };
  // The values fail in different ways: wrong words, numbers outside the range, and one too large
  // for 32 bits. For AutoScroll, 0 and 17 are refused while 16 loads in the test above, which
  // makes 16 the upper limit.
  const Case cases[] = {
      {"bold", "yes"},           {"bold", "7"},         {"smiles", "-1"},     {"AutoScroll", "0"},
      {"AutoScroll", "17"},      {"AutoScroll", "abc"}, {"Translevel", "99"}, {"color5", "red"},
      {"color5", "99999999999"}, {"ShowAds", "maybe"},
  };
  for (const auto &c : cases) {
    // A new home for each case keeps one bad value from reaching the next. All the settings are
    // checked each time, so a bad value must not disturb its neighbours either.
    TempHome home;
    store(c.key, QLatin1String(c.stored));
    Session session;
    ChatSettings settings(&session, nullptr);
    QSignalSpy menus(&settings, &ChatSettings::menuSettingsLoaded);
    settings.LoadSettings();
    EXPECT_EQ(settings.bold, 1) << c.key << "=" << c.stored;
    EXPECT_EQ(settings.smiles, 1) << c.key << "=" << c.stored;
    EXPECT_EQ(settings.AutoScroll, 3) << c.key << "=" << c.stored;
    EXPECT_EQ(settings.Translevel, 20) << c.key << "=" << c.stored;
    EXPECT_EQ(settings.colors.color5, 0xFF8080) << c.key << "=" << c.stored;
    EXPECT_EQ(menus.at(0).at(0).toBool(), true) << c.key << "=" << c.stored;
  }
}

TEST(ChatSettings, SaveAllWritesItsKeysAndLeavesTheSaveOnlyOnes) {
  TempHome home;
  store("ShowAds", QStringLiteral("False"));
  ChatSettings settings(nullptr, nullptr);
  // The ignore list and Trans get values that differ from an untouched object, so their absence
  // after the save shows that SaveALL leaves them out and not that there was nothing to write.
  settings.IgnoreList = {QStringLiteral("bob")};
  settings.Trans = 1;
  QSignalSpy hidden(&settings, &ChatSettings::hideRequested);
  settings.SaveALL();

  QStringList expected = withSounds({"General/ShowAds",    "General/color5",     "General/color6",
                                     "General/color7",     "General/color8",     "General/color9",
                                     "General/autologin",  "General/autojoin",   "General/Tunnel",
                                     "General/smiles",     "General/ignorepms",  "General/ignoremotd",
                                     "General/timestamp",  "General/autostart",  "General/autoreconnect",
                                     "General/color10",    "General/underline",  "General/bold",
                                     "General/useproxy",   "General/proxyhost",  "General/proxyport",
                                     "General/serverhost", "General/serverport", "Sounds/Play",
                                     "General/AutoScroll"});
  QStringList keys = storedKeys(home);
  keys.sort();
  expected.sort();
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(hidden.count(), 1);
  // On disk the item has an apostrophe in front and a CRLF behind. The round trip in the next test
  // expects the bare command back.
  EXPECT_EQ(home.readFile(QStringLiteral("perform.dat")), QByteArray("'/join tavemo general chat\r\n"));
  EXPECT_EQ(home.readFile(QStringLiteral("away.dat")), QByteArray());
  // Empty content alone would not prove that the file is there, so its presence is checked
  // separately: an empty away list still produces a file.
  EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("away.dat"))));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("ignore.dat"))));
}

TEST(ChatSettings, SaveSettingsWritesEveryKeyAndTheThreeFilesAndTheyLoadAgain) {
  TempHome home;
  {
    // The inner scope destroys the first session and settings before the second pair is made, so
    // what loads later can come only from the disk.
    Session session;
    ChatSettings settings(&session, nullptr);
    settings.LoadSettings();
    settings.setCheck(&ChatSettings::autoaccept, 1);
    settings.setCheck(&ChatSettings::underline, 1);
    settings.Translevel = 12;
    settings.lower_range = QStringLiteral("3000");
    settings.colors.color10 = 0x4000;
    settings.serverhost = QStringLiteral("chat.example");
    settings.sounds[3] = QStringLiteral("x-Disabled-x");
    // The repeated name is deliberate: duplicates must come back as two entries, not be merged.
    settings.IgnoreList = {QStringLiteral("bob"), QStringLiteral("bob")};
    settings.PerformList = {QStringLiteral("/join A")};
    settings.AwayMessages = {{QStringLiteral("Lunch"), QStringLiteral("Out")}};
    // Attached after LoadSettings, so the single signal counted below belongs to the save.
    QSignalSpy theme(&settings, &ChatSettings::themeApplyRequested);
    settings.SaveSettings();
    EXPECT_EQ(theme.count(), 1);
  }
  QStringList expected = withSounds(
      {"General/color5",    "General/color6",        "General/color7",      "General/color8",
       "General/color9",    "General/autologin",     "General/autojoin",    "General/Tunnel",
       "General/smiles",    "General/ignorepms",     "General/ignoremotd",  "General/timestamp",
       "General/autoaccept", "General/Trans",        "General/autostart",   "General/autoreconnect",
       "General/scheme",    "General/lower_range",   "General/upper_range", "General/color10",
       "General/underline", "General/bold",          "General/useproxy",    "General/proxyhost",
       "General/proxyport", "General/serverhost",    "General/serverport",  "Sounds/Play",
       "General/AutoScroll", "General/Translevel"});
  QStringList keys = storedKeys(home);
  keys.sort();
  expected.sort();
  EXPECT_EQ(keys, expected);
  // Colours are stored as decimal text: 0x4000 is written as 16384.
  EXPECT_EQ(SettingsStore::read(kGeneral, QStringLiteral("color10")), QStringLiteral("16384"));
  EXPECT_EQ(SettingsStore::read(kGeneral, QStringLiteral("scheme")), QStringLiteral("Title Text"));

  Session session;
  ChatSettings again(&session, nullptr);
  again.LoadSettings();
  // The three lists live in files of their own and are read with separate calls after the
  // settings.
  again.ReadAwayFile();
  again.ReadPerformFile();
  again.ReadIgnoreFile();
  EXPECT_EQ(again.autoaccept, 1);
  EXPECT_EQ(again.underline, 1);
  EXPECT_EQ(again.Translevel, 12);
  EXPECT_EQ(again.lower_range, QStringLiteral("3000"));
  EXPECT_EQ(again.colors.color10, 0x4000);
  EXPECT_EQ(again.serverhost, QStringLiteral("chat.example"));
  EXPECT_EQ(again.sounds[3], QStringLiteral("x-Disabled-x"));
  EXPECT_EQ(again.IgnoreList, (QStringList{"bob", "bob"}));
  EXPECT_EQ(again.PerformList, QStringList{"/join A"});
  EXPECT_EQ(again.AwayMessages, (QList<AwayMessage>{{"Lunch", "Out"}}));
}

TEST(ChatSettings, ListFilesAtStartUp) {
  TempHome home;
  ChatSettings settings(nullptr, nullptr);
  // Missing files: the perform list keeps its first item, the away list gets the two defaults.
  settings.ReadAwayFile();
  settings.AddDefaultAwayMessages();
  settings.ReadPerformFile();
  settings.ReadIgnoreFile();
  EXPECT_EQ(settings.PerformList, QStringList{"/join tavemo general chat"});
  ASSERT_EQ(settings.AwayMessages.size(), 2);
  EXPECT_EQ(settings.AwayMessages[0],
            (AwayMessage{"Default Away Message..", "I'm away from they computer."}));
  EXPECT_EQ(settings.AwayMessages[1], (AwayMessage{"Playing a Game..", "I'm playing a game right now."}));

  // An empty perform file empties the list; blank away lines give the defaults.
  home.writeFile(QStringLiteral("perform.dat"), QByteArray());
  home.writeFile(QStringLiteral("away.dat"), QByteArray("\r\n  \r\n"));
  // A new object starts with the built-in perform item again, so an empty list at the end shows
  // that the empty file replaced it, whereas a missing file left it alone.
  ChatSettings fresh(nullptr, nullptr);
  fresh.ReadAwayFile();
  fresh.AddDefaultAwayMessages();
  fresh.ReadPerformFile();
  EXPECT_TRUE(fresh.PerformList.isEmpty());
  EXPECT_EQ(fresh.AwayMessages.size(), 2);
}

TEST(ChatSettings, AFailedWriteLeavesAnErrorLogEntry) {
  TempHome home;
  // A directory with the file's name makes opening it for writing fail, even for a user whom file
  // permissions would not stop.
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("perform.dat")));
  ErrorLog log;
  ChatSettings settings(nullptr, &log);
  settings.SaveALL();
  EXPECT_EQ(log.count(), 1);
  EXPECT_TRUE(log.text().contains(QStringLiteral("perform.dat")));
  // One failed file must not keep the other from being written.
  EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("away.dat"))));
}

TEST(ChatSettings, SchemeFileLoadsOnlyWithFourteenFields) {
  // The initial theme with a title text colour of 1.
  const QByteArray initial =
      "1\x02"
      "10250314\x02-2147483630\x02"
      "14533813\x02"
      "16771805\x02"
      "16771805\x02-2147483640\x02"
      "10250314\x02"
      "16744576\x02"
      "16711680\x02"
      "128\x02"
      "255\x02"
      "8421504\x02"
      "0";
  struct Case {
    const char *name;
    QByteArray bytes;
    bool loads;
  };
  // The initial bytes hold fourteen numbers with thirteen 0x02 separators, so cutting at the last
  // separator leaves thirteen fields and adding one more gives fifteen. The literals are split
  // after the separator because a hex escape would otherwise take the following digits into
  // itself.
  const Case cases[] = {
      {"fourteen with line end", initial + "\r\n", true},
      {"fourteen without line end", initial, true},
      {"thirteen", initial.left(initial.lastIndexOf('\x02')), false},
      {"fifteen",
       initial + "\x02"
                 "5",
       false},
      {"not a number", QByteArray(initial).replace("128", "red"), false},
      {"empty", QByteArray(), false},
  };
  for (const auto &c : cases) {
    TempHome home;
    home.writeFile(QStringLiteral("schemes/Night.tvq"), c.bytes);
    store("scheme", QStringLiteral("Night"));
    ChatSettings settings(nullptr, nullptr);
    QSignalSpy theme(&settings, &ChatSettings::themeApplyRequested);
    QSignalSpy preview(&settings, &ChatSettings::previewUpdateRequested);
    settings.LoadSettings();
    // The theme is applied only when the scheme loads, but the preview is refreshed once either
    // way. A refused file also puts the scheme name back to Title Text.
    EXPECT_EQ(theme.count(), c.loads ? 1 : 0) << c.name;
    EXPECT_EQ(preview.count(), 1) << c.name;
    EXPECT_EQ(settings.scheme, c.loads ? QStringLiteral("Night") : QStringLiteral("Title Text")) << c.name;
    EXPECT_EQ(settings.colors.TitleTextColor, c.loads ? 1 : 16777215) << c.name;
    if (c.loads) {
      // This field is negative, only 18 above the smallest 32-bit integer, and must arrive
      // unchanged as a signed value.
      EXPECT_EQ(settings.colors.BodyTextColor, -2147483630) << c.name;
    }
  }
  // A scheme name cannot reach outside the scheme folder.
  TempHome home;
  // The bytes are a valid scheme placed one level above the scheme folder, so the fallback can
  // come only from the name and not from the content.
  home.writeFile(QStringLiteral("evil.tvq"), initial);
  store("scheme", QStringLiteral("../evil"));
  ChatSettings settings(nullptr, nullptr);
  settings.LoadSettings();
  EXPECT_EQ(settings.scheme, QStringLiteral("Title Text"));
}

TEST(ChatSettings, TheWritersKeepTheStartUpEntryInStepWithTheSetting) {
  TempHome home;
  ChatSettings settings(nullptr, nullptr);
  // The two writers are tested in turn on one object: SaveALL has to create the entry before
  // SaveSettings can be seen to remove it.
  settings.autostart = 1;
  settings.SaveALL();
  EXPECT_TRUE(QFileInfo::exists(AutostartEntryPath()));
  EXPECT_TRUE(AutostartEntryPath().startsWith(home.configPath(QStringLiteral("autostart"))));
  settings.autostart = 0;
  settings.SaveSettings();
  EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
}

TEST(Autostart, EntryQuotesThePathsAndRefusesLineBreaks) {
  // Two escapes meet in this line. A percent sign is doubled, and the dollar sign ends up behind
  // two backslashes in the file, one for the quoted argument and one because the entry format
  // escapes backslashes itself.
  const QString text =
      AutostartEntryText(QStringLiteral("/opt/my apps/ta$vemo"), QStringLiteral("/home/a b/100%"));
  EXPECT_TRUE(text.contains(
      QStringLiteral("Exec=env \"TAVEMO_HOME=/home/a b/100%%\" \"/opt/my apps/ta\\\\$vemo\"\n")))
      << text.toStdString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
  // A line break in the path would start a new key in the entry, so the whole text comes back
  // empty. With an empty home, as below, the env part is left out and the program stands alone.
  EXPECT_TRUE(AutostartEntryText(QStringLiteral("/opt/t\nX-Evil=1"), QString()).isEmpty());
  EXPECT_TRUE(AutostartEntryText(QStringLiteral("/opt/tavemo"), QString())
                  .contains(QStringLiteral("Exec=\"/opt/tavemo\"\n")));
}
