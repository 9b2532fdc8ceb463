#pragma once

#include <QString>

// The member's "Leave Me Alone.." answer, one setting per announced version
// (section "General", key "nag-" and the version text as the server sent it).
namespace UpdateNotice {

QString NagKey(const QString &version);
// True unless the member asked not to be reminded of this version.
bool NoticeWanted(const QString &version);
// Stores "1" (do not remind) or "0"; false when the store could not be written.
bool WriteNag(const QString &version, bool leaveMeAlone);

// Where the installer is saved: "tavemo_install.exe" in the data folder.
QString InstallerPath();

}  // namespace UpdateNotice
