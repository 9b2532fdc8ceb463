/*
 * Holds settings-window rules that work on plain data: resetting a ChatSettings object, vetting a
 * new perform command and naming the pages. The reset changes the object in memory and calls no
 * writer itself.
 */
#include "foundation/configrules.h"

#include "foundation/chatsettings.h"

namespace ConfigRules {

// Colours and texts are assigned directly and announce nothing, while boxes go through setCheck()
// so that a changed state reaches its handler. The autoaccept box is left as it is.
void RestoreDefaults(ChatSettings &s) {
  s.colors.color5 = 0xFF8080;
  s.colors.color6 = 0xFF0000;
  s.colors.color7 = 0x8080FF;
  s.colors.color8 = 0xFF;
  s.colors.color9 = 0x808080;
  s.colors.color10 = 0;
  s.proxyport = QStringLiteral("80");
  s.proxyhost.clear();
  s.serverhost = QStringLiteral("{default server #1}");
  s.serverport = QStringLiteral("{Default Port}");
  s.setCheck(&ChatSettings::underline, 0);
  s.setCheck(&ChatSettings::bold, 1);
  s.setCheck(&ChatSettings::useproxy, 0);
  s.setCheck(&ChatSettings::autologin, 0);
  s.setCheck(&ChatSettings::autostart, 0);
  s.setCheck(&ChatSettings::Play, 1);
  s.setCheck(&ChatSettings::smiles, 1);
  s.setCheck(&ChatSettings::ignorepms, 0);
  s.setCheck(&ChatSettings::ignoremotd, 0);
  s.setCheck(&ChatSettings::autojoin, 1);
  s.setCheck(&ChatSettings::timestamp, 1);
  s.setCheck(&ChatSettings::Tunnel, 0);
  s.setCheck(&ChatSettings::autoreconnect, 1);
  s.setAutoScroll(3);
}

bool AcceptPerformCommand(const QStringList &list, const QString &answer) {
  if (answer.isEmpty() || !answer.startsWith(QLatin1Char('/'))) return false;
  // Whole texts are compared: with "/join lobby" listed, "/JOIN Lobby" is refused, but a trailing
  // space makes it a new command.
  const QString lower = answer.toLower();
  for (const QString &item : list)
    if (item.toLower() == lower) return false;
  return true;
}

QStringList pageNames() {
  return {QStringLiteral("General"), QStringLiteral("UI Options"), QStringLiteral("Sounds"),
          QStringLiteral("Proxy"),   QStringLiteral("Server"),     QStringLiteral("Privacy"),
          QStringLiteral("Perform"), QStringLiteral("Away Msg's!")};
}

}  // namespace ConfigRules
