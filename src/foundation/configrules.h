#pragma once

#include <QString>
#include <QStringList>

class ChatSettings;

// Rules of the settings window that need no window.
namespace ConfigRules {

// "Restore Defaults": the nick colours, proxy and server boxes, most check
// boxes and the auto-scroll slider; each changed box runs its handler.
// Transparency, the port range, the scheme, the sounds and the lists stay.
void RestoreDefaults(ChatSettings &settings);

// A new perform command is taken when it is not empty, starts with "/" and
// is not listed yet (compared in lower case).
bool AcceptPerformCommand(const QStringList &list, const QString &answer);

// The page names of the settings window, in order.
QStringList pageNames();

}  // namespace ConfigRules
