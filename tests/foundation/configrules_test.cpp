/*
 * Checks two rules of the settings dialog without a window. The first test moves settings off
 * their defaults, calls RestoreDefaults once, then looks at three things: the values in
 * ChatSettings, the Session state that follows from them, and the checkChanged signals sent on the
 * way. The second feeds answers to AcceptPerformCommand against a list with one command.
 */
#include "foundation/configrules.h"

#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "support/temphome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ConfigRules, RestoreDefaultsSetsItsValuesAndRunsTheChangedBoxesHandlers) {
  TempHome home;
  Session session;
  ChatSettings s(&session, nullptr);
  // Values that should be reset start out different from their defaults, so a reset that skips one
  // shows up. The ones that should stay are also set to unusual values, so a reset that goes too
  // far shows up as well.
  s.colors.color5 = 1;
  s.colors.color7 = 0x80;
  s.colors.TitleBarColor = 77;
  s.proxyport = QStringLiteral("3128");
  s.proxyhost = QStringLiteral("proxy.example");
  s.serverhost = QStringLiteral("chat.example");
  s.serverport = QStringLiteral("7000");
  s.useproxy = 1;
  s.Tunnel = 1;
  s.autoreconnect = 0;
  s.underline = 1;
  s.Trans = 1;
  s.Translevel = 9;
  s.autoaccept = 1;
  s.lower_range = QStringLiteral("3000");
  s.scheme = QStringLiteral("Ocean");
  s.sounds[2] = QStringLiteral("x-Disabled-x");
  s.IgnoreList = {QStringLiteral("Bob")};
  s.AutoScroll = 10;
  // Attached after the setup, so the spy records what RestoreDefaults sends and nothing from
  // before it.
  QSignalSpy changes(&s, &ChatSettings::checkChanged);

  ConfigRules::RestoreDefaults(s);

  EXPECT_EQ(s.colors.color5, 0xFF8080);
  EXPECT_EQ(s.colors.color6, 0xFF0000);
  EXPECT_EQ(s.colors.color7, 0x8080FF);  // not the first-run 0x80
  EXPECT_EQ(s.colors.color8, 0xFF);
  EXPECT_EQ(s.colors.color9, 0x808080);
  EXPECT_EQ(s.colors.color10, 0);
  EXPECT_EQ(s.proxyport, QStringLiteral("80"));
  EXPECT_TRUE(s.proxyhost.isEmpty());
  EXPECT_EQ(s.serverhost, QStringLiteral("{default server #1}"));
  EXPECT_EQ(s.serverport, QStringLiteral("{Default Port}"));
  EXPECT_EQ(s.AutoScroll, 3);
  EXPECT_EQ(session.ScrollThreshold, 13);
  // The setup turned autoreconnect off; the flag in the session has to follow the box when it
  // comes back on.
  EXPECT_TRUE(session.AutoReconnectFlag);
  const std::pair<int ChatSettings::*, int> boxes[] = {
      {&ChatSettings::underline, 0},    {&ChatSettings::bold, 1},      {&ChatSettings::useproxy, 0},
      {&ChatSettings::autologin, 0},    {&ChatSettings::autostart, 0}, {&ChatSettings::Play, 1},
      {&ChatSettings::smiles, 1},       {&ChatSettings::ignorepms, 0}, {&ChatSettings::ignoremotd, 0},
      {&ChatSettings::autojoin, 1},     {&ChatSettings::timestamp, 1}, {&ChatSettings::Tunnel, 0},
      {&ChatSettings::autoreconnect, 1}};
  for (const auto &[box, value] : boxes) EXPECT_EQ(s.*box, value);
  QStringList changed;
  for (const auto &args : changes) changed << args.at(0).toString();
  // Just the boxes whose value really changed report, in this order: underline, useproxy and
  // Tunnel go from 1 to 0, autoreconnect from 0 to 1. Bold is expected at 1 but is absent here, as
  // it was not moved beforehand.
  EXPECT_EQ(changed, (QStringList{"underline", "useproxy", "Tunnel", "autoreconnect"}));

  // Left alone: transparency, auto-accept, port range, scheme, sounds, lists.
  EXPECT_EQ(s.Trans, 1);
  EXPECT_EQ(s.Translevel, 9);
  EXPECT_EQ(s.autoaccept, 1);
  EXPECT_EQ(s.lower_range, QStringLiteral("3000"));
  EXPECT_EQ(s.scheme, QStringLiteral("Ocean"));
  EXPECT_EQ(s.colors.TitleBarColor, 77);
  EXPECT_EQ(s.sounds[2], QStringLiteral("x-Disabled-x"));
  EXPECT_EQ(s.IgnoreList, QStringList{QStringLiteral("Bob")});
}

TEST(ConfigRules, APerformCommandIsTakenOnlyWhenNewAndStartingWithASlash) {
  const QStringList list{QStringLiteral("/join tavemo general chat")};
  // The comparison with the list ignores case, and a leading space is not trimmed, so " /join
  // Lobby" fails the slash test.
  const struct {
    const char *answer;
    bool taken;
  } cases[] = {
      {"/join Lobby", true}, {"/JOIN TAVEMO GENERAL CHAT", false},  // differs only in case
      {"join Lobby", false}, {" /join Lobby", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ConfigRules::AcceptPerformCommand(list, QLatin1String(c.answer)), c.taken) << c.answer;
}
