#pragma once

#include <QUrl>

// Opens the link with the desktop when IsOpenableLink allows it.
bool OpenLinkOutside(const QUrl &url);
